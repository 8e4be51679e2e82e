#include "stdio_buffer.h"

#include <cerrno>
#include <cstring>
#include <system_error>

StdioBuffer::int_type StdioBuffer::read() {
    errno = 0;
    const int character = std::fgetc(file_);
    if (character != EOF) {
        return traits_type::to_int_type(static_cast<char>(character));
    }
    if (std::ferror(file_) == 0) {
        return traits_type::eof();
    }
    const int error = errno;
    noteError(error);
    throw std::system_error(error, std::generic_category(), "reading");
}

// An istream peeks at a character before it takes it, so the character peeked
// is held here until it is taken.
StdioBuffer::int_type StdioBuffer::underflow() {
    if (traits_type::eq_int_type(peeked_, traits_type::eof())) {
        peeked_ = read();
    }
    return peeked_;
}

StdioBuffer::int_type StdioBuffer::uflow() {
    const int_type character = underflow();
    peeked_ = traits_type::eof();
    return character;
}

StdioBuffer::int_type StdioBuffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return sync() == 0 ? traits_type::not_eof(character) : traits_type::eof();
    }
    errno = 0;
    if (std::fputc(traits_type::to_char_type(character), file_) == EOF) {
        noteError(errno);
        return traits_type::eof();
    }
    return character;
}

// glibc's fwrite counts every byte as written when the write of a
// line-buffered stream's buffer, made for a newline, fails; the stream's error
// indicator tells. libc++ writes single characters through here too.
std::streamsize StdioBuffer::xsputn(const char* text, std::streamsize count) {
    errno = 0;
    const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), file_);
    if (written == static_cast<std::size_t>(count) && std::ferror(file_) == 0) {
        return count;
    }
    noteError(errno);
    // Less than asked, whatever fwrite said, so that the stream sees the failure.
    return written < static_cast<std::size_t>(count) ? static_cast<std::streamsize>(written) : 0;
}

int StdioBuffer::sync() {
    errno = 0;
    if (std::fflush(file_) != 0) {
        noteError(errno);
        return -1;
    }
    return 0;
}

bool StdioBuffer::close() {
    errno = 0;
    if (std::fclose(file_) != 0) {
        noteError(errno);
        return false;
    }
    return true;
}

void StdioBuffer::noteError(int error) {
    if (error_ == 0) {
        error_ = error;
    }
}

std::string StdioBuffer::failure() const {
    return error_ != 0 ? std::strerror(error_) : "unknown error";
}
