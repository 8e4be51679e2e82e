// Model streams for driving the dialogue in-process: a display and a keyboard
// that behave as a terminal does, and that fail where a test tells them to.
// Used by the tests and by the fuzzer.

#ifndef MODINV_TESTS_STREAM_MODELS_H
#define MODINV_TESTS_STREAM_MODELS_H

#include <algorithm>
#include <cstddef>
#include <ios>
#include <limits>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

// What the dialogue writes reaches the screen only when it is flushed. The
// display can be made to refuse every byte from a given one on, as a full disk
// does: the bytes before it are accepted, and no later flush succeeds.
class Display : public std::streambuf {
  public:
    static constexpr std::size_t kNeverFails = std::numeric_limits<std::size_t>::max();

    explicit Display(std::size_t failsFromByte = kNeverFails) : failsFrom_(failsFromByte) {}

    std::string shown;
    std::string unflushed;
    std::string accepted;  // every byte taken, flushed or not

    bool failed() const { return failed_; }

  protected:
    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof())) {
            return traits_type::not_eof(character);
        }
        const char text = traits_type::to_char_type(character);
        return xsputn(&text, 1) == 1 ? character : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::size_t room = failsFrom_ - std::min(failsFrom_, accepted.size());
        const std::size_t taken = std::min(room, static_cast<std::size_t>(count));
        accepted.append(text, taken);
        unflushed.append(text, taken);
        failed_ = failed_ || taken < static_cast<std::size_t>(count);
        return static_cast<std::streamsize>(taken);
    }
    int sync() override {
        if (failed_) {
            return -1;
        }
        shown += unflushed;
        unflushed.clear();
        return 0;
    }

  private:
    std::size_t failsFrom_;
    bool failed_ = false;
};

// What the user types arrives a line at a time, and only once the dialogue has
// read all that came before: that is when a terminal makes a program wait.
// Each wait notes the screen as the user sees it then. The keyboard holds no
// buffer, so that it sees every read, and counts those made after the display
// failed. After the last line comes the end of input, or a read error.
class Keyboard : public std::streambuf {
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
    int_type underflow() override {
        if (display_.failed()) {
            ++readsAfterDisplayFailed;
        }
        while (at_ == current_.size()) {
            waits.push_back({display_.shown, display_.unflushed});
            if (next_ == lines_.size()) {
                if (ending_ == Ending::readError) {
                    throw std::ios_base::failure("the keyboard could not be read");
                }
                return traits_type::eof();
            }
            current_ = lines_[next_++];
            at_ = 0;
        }
        return traits_type::to_int_type(current_[at_]);
    }
    int_type uflow() override {
        const int_type character = underflow();
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            ++at_;
        }
        return character;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string current_;
    std::size_t at_ = 0;
    const Display& display_;
    Ending ending_;
};

#endif  // MODINV_TESTS_STREAM_MODELS_H
