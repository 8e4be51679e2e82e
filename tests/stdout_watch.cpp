// A library to preload into the program (LD_PRELOAD, glibc), that watches what
// is done to standard output: it notes the fclose of stdout, and every later
// call that is handed the closed stream, which is undefined behaviour in C.
// The calls pass on to the C library's own. Each note is a line written to the
// file that MODINV_STDOUT_WATCH names, which the test reads.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool stdoutClosed = false;

void note(const char* line) {
    const char* path = std::getenv("MODINV_STDOUT_WATCH");
    if (path == nullptr) {
        return;
    }
    const int file = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (file < 0) {
        return;
    }
    const std::size_t length = std::strlen(line);
    if (write(file, line, length) != static_cast<ssize_t>(length) || write(file, "\n", 1) != 1) {
        std::abort();
    }
    close(file);
}

// Notes a call on stdout once it is closed.
void watch(const char* function, const std::FILE* stream) {
    if (stdoutClosed && stream == stdout) {
        char line[128];
        std::snprintf(line, sizeof line, "%s(stdout) after its fclose", function);
        note(line);
    }
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fclose(std::FILE* stream) {
    watch("fclose", stream);
    const bool isStdout = stream == stdout;
    const int result = real<int (*)(std::FILE*)>("fclose")(stream);
    if (isStdout) {
        stdoutClosed = true;
        note("fclose(stdout)");
    }
    return result;
}

int fflush(std::FILE* stream) {
    watch("fflush", stream);
    return real<int (*)(std::FILE*)>("fflush")(stream);
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    watch("fwrite", stream);
    return real<std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite")(
        data, size, count, stream);
}

int fputc(int character, std::FILE* stream) {
    watch("fputc", stream);
    return real<int (*)(int, std::FILE*)>("fputc")(character, stream);
}

int putc(int character, std::FILE* stream) {
    watch("putc", stream);
    return real<int (*)(int, std::FILE*)>("putc")(character, stream);
}

int fputs(const char* text, std::FILE* stream) {
    watch("fputs", stream);
    return real<int (*)(const char*, std::FILE*)>("fputs")(text, stream);
}

int vfprintf(std::FILE* stream, const char* format, va_list arguments) {
    watch("vfprintf", stream);
    return real<int (*)(std::FILE*, const char*, va_list)>("vfprintf")(stream, format, arguments);
}

int fprintf(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = vfprintf(stream, format, arguments);
    va_end(arguments);
    return result;
}

int ferror(std::FILE* stream) {
    watch("ferror", stream);
    return real<int (*)(std::FILE*)>("ferror")(stream);
}

int fileno(std::FILE* stream) {
    watch("fileno", stream);
    return real<int (*)(std::FILE*)>("fileno")(stream);
}

int setvbuf(std::FILE* stream, char* buffer, int mode, std::size_t size) {
    watch("setvbuf", stream);
    return real<int (*)(std::FILE*, char*, int, std::size_t)>("setvbuf")(stream, buffer, mode,
                                                                         size);
}

}  // extern "C"
