// StdioInput and StdioOutput over C streams that fail where a test says: a write refused at
// a given byte, with a given errno, under every kind of buffering; a close
// that fails; a read that fails; and every byte value read as itself. The C
// streams are glibc's fopencookie, so these tests are built only with glibc.

#include "stdio_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <sys/types.h>

namespace {

using modinv::Input;
using modinv::StdioInput;
using modinv::StdioOutput;

// A file that takes bytes up to `acceptsBytes` and refuses the rest with
// `error`, part-way through a write if the limit falls inside it; whose close
// fails with `closeError` unless that is 0; and that reads `input`, then fails
// with `error` if `readFails`, or ends.
struct FakeFile {
    std::size_t acceptsBytes = std::string::npos;
    int closeError = 0;
    std::string input;
    bool readFails = false;
    int error = EIO;

    std::string written;
    std::size_t writeCalls = 0;
    std::size_t readAt = 0;
    bool closed = false;

    static ssize_t write(void* cookie, const char* data, std::size_t size) {
        auto& file = *static_cast<FakeFile*>(cookie);
        ++file.writeCalls;
        const std::size_t room =
            file.acceptsBytes - std::min(file.acceptsBytes, file.written.size());
        const std::size_t taken = std::min(room, size);
        file.written.append(data, taken);
        // As fopencookie asks: the bytes taken, 0 on an error, never less.
        if (taken < size) {
            errno = file.error;
        }
        return static_cast<ssize_t>(taken);
    }
    static ssize_t read(void* cookie, char* data, std::size_t size) {
        auto& file = *static_cast<FakeFile*>(cookie);
        if (file.readAt == file.input.size()) {
            if (file.readFails) {
                errno = file.error;
                return -1;
            }
            return 0;
        }
        const std::size_t taken = std::min(size, file.input.size() - file.readAt);
        file.input.copy(data, taken, file.readAt);
        file.readAt += taken;
        return static_cast<ssize_t>(taken);
    }
    static int close(void* cookie) {
        auto& file = *static_cast<FakeFile*>(cookie);
        file.closed = true;
        if (file.closeError != 0) {
            errno = file.closeError;
            return -1;
        }
        return 0;
    }

    std::FILE* open(const char* mode) {
        return fopencookie(this, mode,
                           {&FakeFile::read, &FakeFile::write, nullptr, &FakeFile::close});
    }
};

// The C stream's buffering, which decides where a refused byte is found: in
// the write itself, or at a later flush.
struct Buffering {
    const char* name;
    int mode;
};
const Buffering kBufferings[] = {
    {"unbuffered", _IONBF}, {"line-buffered", _IOLBF}, {"fully buffered", _IOFBF}};

// Written the way the dialogue writes: pieces, single characters and a flush
// at each end of line.
constexpr const char* kLines[] = {"Enter the modulus (a Natural number): 26", "OK.", "Bye."};

struct WriteOutcome {
    bool good;
    std::string written;
    std::string failure;
};

WriteOutcome writeLines(FakeFile& file, int buffering) {
    std::FILE* stream = file.open("w");
    if (stream == nullptr) {
        ADD_FAILURE() << "the test's file could not be opened";
        return {false, "", ""};
    }
    EXPECT_EQ(std::setvbuf(stream, nullptr, buffering, BUFSIZ), 0);
    StdioOutput output(stream);
    bool written = true;
    for (const char* line : kLines) {
        written = output.write(line) && output.write("\n") && output.flush() && written;
    }
    const bool closed = output.close();
    return {written && closed, file.written, output.failure()};
}

std::string allLines() {
    std::string all;
    for (const char* line : kLines) {
        all += std::string(line) + '\n';
    }
    return all;
}

// Wherever the file refuses a byte, under any buffering and with any errno
// (EPERM, 1, included), the failure shows, and its cause is the errno's. A
// file that takes every byte is written whole, and closed.
TEST(StdioOutput, ReportsARefusedByteWithItsCause) {
    const std::string all = allLines();
    for (const Buffering& buffering : kBufferings) {
        for (const int error : {ENOSPC, EPERM, EIO}) {
            for (std::size_t limit = 0; limit < all.size(); ++limit) {
                SCOPED_TRACE(std::string(buffering.name) + ", " + std::strerror(error) +
                             ", refused from byte " + std::to_string(limit));
                FakeFile file;
                file.acceptsBytes = limit;
                file.error = error;
                const WriteOutcome outcome = writeLines(file, buffering.mode);
                EXPECT_FALSE(outcome.good);
                EXPECT_EQ(outcome.written, all.substr(0, limit));
                EXPECT_EQ(outcome.failure, std::strerror(error));
            }
            FakeFile file;
            const WriteOutcome outcome = writeLines(file, buffering.mode);
            EXPECT_TRUE(outcome.good) << outcome.failure;
            EXPECT_EQ(outcome.written, all);
            EXPECT_TRUE(file.closed);
        }
    }
}

// Unbuffered, each write reaches the file at once, so a write refused
// part-way is found in that very write, before anything else is written.
TEST(StdioOutput, FindsAWriteRefusedPartWayAtOnce) {
    FakeFile file;
    file.acceptsBytes = 10;
    file.error = ENOSPC;
    std::FILE* stream = file.open("w");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::setvbuf(stream, nullptr, _IONBF, 0), 0);
    StdioOutput output(stream);

    EXPECT_FALSE(output.write("Main(): This program obtains"));
    EXPECT_EQ(file.written, "Main(): Th");
    EXPECT_EQ(output.failure(), std::strerror(ENOSPC));
    // Nothing is pending: the close only frees the stream.
    static_cast<void>(std::fclose(stream));
}

// Some file systems report a lost write only at the close: that too is a
// failure, with its cause, though every write was taken. After a refused
// write, the first cause is the one kept.
TEST(StdioOutput, ReportsAFailedClose) {
    for (const Buffering& buffering : kBufferings) {
        SCOPED_TRACE(buffering.name);
        FakeFile file;
        file.closeError = EIO;
        const WriteOutcome outcome = writeLines(file, buffering.mode);
        EXPECT_FALSE(outcome.good);
        EXPECT_EQ(outcome.written, allLines());
        EXPECT_EQ(outcome.failure, std::strerror(EIO));
        EXPECT_TRUE(file.closed);

        FakeFile full;
        full.acceptsBytes = 0;
        full.error = ENOSPC;
        full.closeError = EIO;
        EXPECT_EQ(writeLines(full, buffering.mode).failure, std::strerror(ENOSPC));
    }
}

// A buffered write that is still pending is written by the close, and a
// refusal then is the close's failure.
TEST(StdioOutput, WritesWhatIsPendingWhenClosed) {
    FakeFile file;
    file.acceptsBytes = 3;
    file.error = ENOSPC;
    std::FILE* stream = file.open("w");
    ASSERT_NE(stream, nullptr);
    StdioOutput output(stream);
    ASSERT_TRUE(output.write("Press Enter..."));
    EXPECT_EQ(file.written, "");

    EXPECT_FALSE(output.close());
    EXPECT_EQ(file.written, "Pre");
    EXPECT_EQ(output.failure(), std::strerror(ENOSPC));
}

// Every byte is read as itself, 0xff too, which must not pass for the end of
// input; the end is the end, and a read error is an error with its cause.
TEST(StdioInput, ReadsEveryByteAndTellsAnErrorFromTheEnd) {
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "then a read error" : "then the end");
        FakeFile file;
        for (int byte = 0; byte < 256; ++byte) {
            file.input += static_cast<char>(byte);
        }
        file.readFails = readFails;
        std::FILE* stream = file.open("r");
        ASSERT_NE(stream, nullptr);
        StdioInput input(stream);

        for (int byte = 0; byte < 256; ++byte) {
            ASSERT_EQ(input.peek(), byte);
            ASSERT_EQ(input.get(), byte);
        }
        EXPECT_EQ(input.get(), readFails ? Input::kFailed : Input::kEnd);
        EXPECT_EQ(input.failure(), readFails ? std::strerror(EIO) : "");
        static_cast<void>(std::fclose(stream));  // a read stream: only freed
    }
}

}  // namespace

#endif
