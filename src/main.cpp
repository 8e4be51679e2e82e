#include "dialogue.h"
#include "stdio_console.h"

// The dialogue on the standard C streams. It closes standard output at its end
// and checks that close; nothing writes to standard output after it.
int main(int /*argc*/, char* /*argv*/[], char* /*envp*/[]) {
    return modinv::runDialogue(modinv::standardInput(), modinv::standardOutput(),
                               modinv::standardError());
}
