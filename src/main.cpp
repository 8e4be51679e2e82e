#include <cstdio>
#include <iostream>

#include "dialogue.h"
#include "stdio_buffer.h"

int main(int /*argc*/, char* /*argv*/[], char* /*envp*/[]) {
    StdioBuffer keyboard(stdin);
    StdioBuffer display(stdout);
    std::istream input(&keyboard);
    std::ostream output(&display);
    // Both streams are over StdioBuffers, which keep the cause of a failure.
    const FailureCause causeOf = [](const std::ios& failed) {
        return static_cast<const StdioBuffer*>(failed.rdbuf())->failure();
    };
    // Standard output is closed at the end, and checked, for a write that is
    // lost only then; standard input is left to the C runtime.
    return runDialogue(input, output, std::cerr, causeOf, [&display] { return display.close(); });
}
