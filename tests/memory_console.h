// An input and an output in memory, for driving the dialogue in-process: a
// display and a keyboard that behave as a terminal does, and that fail where
// a test tells them to. Used by the tests and by the fuzzer.

#ifndef MODINV_TESTS_MEMORY_CONSOLE_H
#define MODINV_TESTS_MEMORY_CONSOLE_H

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_io.h"

// What the dialogue writes reaches the screen only when it is flushed. The
// display can be made to refuse every byte from a given one on, as a full disk
// does: the bytes before it are accepted, and the output has failed. Its
// close can be made to fail too, as some file systems' does for a write that
// they lost.
class Display : public modinv::Output {
  public:
    static constexpr std::size_t kNeverFails = std::numeric_limits<std::size_t>::max();

    explicit Display(std::size_t failsFromByte = kNeverFails, bool closeFails = false,
                     std::string cause = "No space left on device")
        : failsFrom_(failsFromByte), closeFails_(closeFails), cause_(std::move(cause)) {}

    std::string shown;
    std::string unflushed;
    std::string accepted;             // every byte taken, flushed or not
    std::vector<std::string> writes;  // each write as it came, for what is written in one piece
    int closes = 0;

  protected:
    bool writeText(std::string_view text) override {
        writes.emplace_back(text);
        const std::size_t room = failsFrom_ - std::min(failsFrom_, accepted.size());
        const std::string_view taken = text.substr(0, room);
        accepted += taken;
        unflushed += taken;
        return taken.size() == text.size() || fail(cause_);
    }
    bool flushText() override {
        shown += unflushed;
        unflushed.clear();
        return true;
    }
    bool closeTarget() override {
        ++closes;
        return flushText() && (!closeFails_ || fail(cause_));
    }

  private:
    std::size_t failsFrom_;
    bool closeFails_;
    std::string cause_;
};

// What the user types arrives a line at a time, and only once the dialogue has
// read all that came before: that is when a terminal makes a program wait.
// Each wait notes the screen as the user sees it then. The keyboard counts the
// reads made after the display failed. After the last line comes the end of
// input, or a read error.
class Keyboard : public modinv::Input {
  public:
    enum class Ending { endOfInput, readError };

    Keyboard(std::vector<std::string> lines, const Display& display,
             Ending ending = Ending::endOfInput)
        : lines_(std::move(lines)), display_(display), ending_(ending) {}

    struct Wait {
        std::string screen;
        std::string unflushed;
    };
    std::vector<Wait> waits;
    std::size_t readsAfterDisplayFailed = 0;

  protected:
    int readCharacter() override {
        if (display_.hasFailed()) {
            ++readsAfterDisplayFailed;
        }
        while (at_ == current_.size()) {
            waits.push_back({display_.shown, display_.unflushed});
            if (next_ == lines_.size()) {
                return ending_ == Ending::readError ? fail("Input/output error") : kEnd;
            }
            current_ = lines_[next_++];
            at_ = 0;
        }
        return static_cast<unsigned char>(current_[at_++]);
    }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string current_;
    std::size_t at_ = 0;
    const Display& display_;
    Ending ending_;
};

#endif  // MODINV_TESTS_MEMORY_CONSOLE_H
