#include "stdio_console.h"

#include <cerrno>
#include <cstring>

namespace modinv {

namespace {

// The system's words for an errno, or none where the C library set no errno.
const char* causeOf(int error) { return error != 0 ? std::strerror(error) : ""; }

}  // namespace

int StdioInput::readCharacter() {
    errno = 0;
    const int character = std::fgetc(file_);
    if (character != EOF) {
        return static_cast<unsigned char>(character);
    }
    if (std::ferror(file_) == 0) {
        return kEnd;
    }
    return fail(causeOf(errno));
}

// glibc's fwrite counts every byte as written when the write of a
// line-buffered stream's buffer, made for a newline, fails; the stream's error
// indicator tells.
bool StdioOutput::writeText(std::string_view text) {
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), file_);
    if (written == text.size() && std::ferror(file_) == 0) {
        return true;
    }
    return fail(causeOf(errno));
}

bool StdioOutput::flushText() {
    errno = 0;
    return std::fflush(file_) == 0 || fail(causeOf(errno));
}

bool StdioOutput::closeTarget() {
    errno = 0;
    return std::fclose(file_) == 0 || fail(causeOf(errno));
}

namespace {
// Made before main, and never again: nothing needs them earlier, and no
// guard is then taken at each call.
StdioInput theInput(stdin);
StdioOutput theOutput(stdout);
StdioOutput theErrors(stderr);
}  // namespace

Input& standardInput() { return theInput; }

Output& standardOutput() { return theOutput; }

Output& standardError() { return theErrors; }

}  // namespace modinv
