#ifndef MODINV_STDIO_BUFFER_H
#define MODINV_STDIO_BUFFER_H

#include <cstdio>
#include <streambuf>
#include <string>

// A stream buffer over a C stream (stdin, stdout) that keeps what the standard
// streams lose: why the C stream failed. std::cin cannot tell a read error from
// the end of input, and neither it nor std::cout keeps the error's cause.
//
// Reading: a read error throws from underflow, which an istream turns into
// badbit; the end of input returns eof as usual. Writing: a refused write or
// flush returns failure, which an ostream turns into badbit. Either way the
// buffer remembers the first error's cause for failure().
//
// Characters pass one at a time and the C stream does the buffering, so a read
// takes only what is there: on a terminal, the line just typed.
class StdioBuffer : public std::streambuf {
  public:
    explicit StdioBuffer(std::FILE* file) : file_(file) {}

    // The system's words for the first error ("No space left on device"), or
    // "unknown error" if the C stream gave no cause.
    std::string failure() const;

    // Flushes and closes the C stream. Some file systems (NFS among them)
    // report a lost write only when the file is closed, so output is not known
    // to be written until this succeeds. False, with the cause kept, if the
    // flush or the close fails. Nothing may pass through the buffer afterwards.
    bool close();

  protected:
    int_type underflow() override;
    int_type uflow() override;
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    int_type read();
    void noteError(int error);

    std::FILE* file_;
    int_type peeked_ = traits_type::eof();
    int error_ = 0;  // the errno of the first error that had one
};

#endif  // MODINV_STDIO_BUFFER_H
