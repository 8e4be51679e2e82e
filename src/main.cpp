#include <cstdlib>

#include "dialogue.h"
#include "stdio_console.h"

// The dialogue on the standard C streams. It closes standard output at its end
// and checks that close; nothing may touch standard output after it. A C++
// library may flush streams of its own over stdout at exit (libc++'s
// std::cout does, from its shared library, in a program that never uses it),
// so the program ends here, without the static destructors of the libraries:
// standard error is unbuffered, and no other stream is open.
int main(int /*argc*/, char* /*argv*/[], char* /*envp*/[]) {
    const int status = modinv::runDialogue(modinv::standardInput(), modinv::standardOutput(),
                                           modinv::standardError());
    std::_Exit(status);
}
