#ifndef MODINV_CONSOLE_IO_H
#define MODINV_CONSOLE_IO_H

#include <string>
#include <string_view>

namespace modinv {

// What the program reads: one character at a time, with one character of
// look-ahead. Each read says whether it gave a character, met the end of the
// input or failed, and a failure keeps its cause in the system's own words.
// Once the input has ended or failed it stays so: no later read reaches
// what lies under it.
class Input {
  public:
    // What a read gives instead of a character (0 .. 255).
    static constexpr int kEnd = -1;     // the input has ended
    static constexpr int kFailed = -2;  // the input could not be read: failure() says why

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input() = default;

    // The next character, which stays to be taken.
    int peek();
    // Takes the next character.
    int get();

    bool hasFailed() const { return !failure_.empty(); }
    // Why the input failed, for instance "Input/output error"; empty before.
    const std::string& failure() const { return failure_; }

  protected:
    // Reads one character from what lies under the input: 0 .. 255, kEnd, or
    // the result of fail().
    virtual int readCharacter() = 0;

    // Keeps `cause` as the reason for the failure; returns kFailed.
    int fail(std::string_view cause);

  private:
    static constexpr int kNothingPeeked = -3;

    std::string failure_;
    int next_ = kNothingPeeked;
};

// Where the program writes: text, a flush, and at the end a close, each of
// which says whether it succeeded. The first failure is kept with its cause
// in the system's own words. After a failure or the close, every call
// returns false and reaches nothing under the output.
class Output {
  public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    virtual ~Output() = default;

    // True if the output took the text. It need not be shown before a flush.
    bool write(std::string_view text);
    // True if everything written so far has been passed on.
    bool flush();
    // Flushes and closes what lies under the output. Some file systems report
    // a lost write only then, so output is known to be written only once this
    // succeeds.
    bool close();

    bool hasFailed() const { return !failure_.empty(); }
    // Why the output failed, for instance "No space left on device"; empty before.
    const std::string& failure() const { return failure_; }

  protected:
    // Each passes its part to what lies under the output and returns true,
    // or returns the result of fail().
    virtual bool writeText(std::string_view text) = 0;
    virtual bool flushText() = 0;
    virtual bool closeTarget() { return flushText(); }

    // Keeps `cause` as the reason for the failure, unless an earlier one is
    // kept already; returns false.
    bool fail(std::string_view cause);

  private:
    bool isOpen() const { return !closed_ && !hasFailed(); }

    std::string failure_;
    bool closed_ = false;
};

}  // namespace modinv

#endif  // MODINV_CONSOLE_IO_H
