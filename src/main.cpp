#include <iostream>

#include "dialogue.h"

int main(int /*argc*/, char* /*argv*/[], char* /*envp*/[]) {
    return runDialogue(std::cin, std::cout, std::cerr);
}
