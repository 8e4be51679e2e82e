#ifndef MODINV_STDIO_CONSOLE_H
#define MODINV_STDIO_CONSOLE_H

#include <cstdio>

#include "console_io.h"

namespace modinv {

// The input over a C stream. Characters are taken one at a time and the C
// stream does the buffering, so a read takes only what is there: on a
// terminal, the line just typed. A read error is told from the end of the
// input by the stream's error indicator, and its cause kept from errno.
class StdioInput : public Input {
  public:
    explicit StdioInput(std::FILE* file) noexcept : file_(file) {}

  protected:
    int readCharacter() override;

  private:
    std::FILE* file_;
};

// The output over a C stream, which the close closes. A refused write or
// flush keeps its cause from errno.
class StdioOutput : public Output {
  public:
    explicit StdioOutput(std::FILE* file) noexcept : file_(file) {}

  protected:
    bool writeText(std::string_view text) override;
    bool flushText() override;
    bool closeTarget() override;

  private:
    std::FILE* file_;
};

// The program's standard streams, one object each for the whole process, so
// that once standard output is closed nothing can write to it again.
Input& standardInput();
Output& standardOutput();
Output& standardError();

}  // namespace modinv

#endif  // MODINV_STDIO_CONSOLE_H
