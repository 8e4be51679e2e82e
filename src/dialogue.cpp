#include "dialogue.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "modular_inverse.h"

namespace modinv {

namespace {

// What came of one attempt to read a Number. `stopped`: the dialogue stops
// there, at the end of input or at a stream that failed.
enum class Entry { number, notANumber, endOfInput, stopped };

struct EntryRead {
    Entry entry;
    Number value;
};

// The characters that the classic locale counts as white space.
bool isWhiteSpace(int character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\v' ||
           character == '\f' || character == '\r';
}

bool isDigit(int character) { return character >= '0' && character <= '9'; }

// Skips white space, then takes an optional sign and decimal digits, stopping at
// the first character that cannot continue the number and leaving it unread.
// The digits are all consumed however many there are, but only counted up to
// the point where the value is known to be out of range, so that no length of
// input can overflow anything. A read that fails ends the number; the caller
// asks the input whether it failed.
EntryRead readNumber(Input& input) {
    while (isWhiteSpace(input.peek())) {
        input.get();
    }
    int next = input.peek();
    if (next == Input::kEnd) {
        return {Entry::endOfInput, 0};
    }
    const bool negative = next == '-';
    if (next == '-' || next == '+') {
        input.get();
        next = input.peek();
    }
    if (!isDigit(next)) {
        return {Entry::notANumber, 0};
    }
    // 2^31, the magnitude of the most negative Number.
    constexpr std::uint64_t limit = std::uint64_t{1} << 31U;
    std::uint64_t magnitude = 0;
    for (; isDigit(next); next = input.peek()) {
        input.get();
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(next - '0');
        }
    }
    if (magnitude > (negative ? limit : limit - 1)) {
        return {Entry::notANumber, 0};
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return {Entry::number, static_cast<Number>(negative ? -value : value)};
}

// Takes the rest of the line, its newline included, or up to the end of the
// input or a failure.
void dropRestOfLine(Input& input) {
    for (int character = input.get(); character >= 0 && character != '\n';
         character = input.get()) {
    }
}

// One run of the dialogue on its input and two outputs. Each step that writes
// ends by flushing and says whether the output took it; each read says
// whether the input could be read. A step that fails notes why the dialogue
// stops, and nothing after it writes or reads.
class Dialogue {
  public:
    Dialogue(Input& input, Output& output, Output& errors, const InverseWatcher& watchInverse)
        : input_(input), output_(output), errors_(errors), watchInverse_(watchInverse) {}

    int run() {
        const bool completed =
            greet() && readModulus() && readInteger() && answer() && pauseForEnter();
        // The end of input leaves the output whole, so it too must be closed;
        // after a failed stream the status is already 2.
        if ((completed || stop_ == Stop::inputEnded) && !closeOutput()) {
            return reportStop();
        }
        return completed ? kDialogueCompleted : reportStop();
    }

  private:
    enum class Stop { inputEnded, inputFailed, outputFailed };

    // Each returns whether the output took its part; false, with the stop
    // noted, if not.
    bool write(std::string_view text) { return output_.write(text) || stop(Stop::outputFailed); }
    bool flush() { return output_.flush() || stop(Stop::outputFailed); }
    bool closeOutput() { return output_.close() || stop(Stop::outputFailed); }
    bool endLine() { return write("\n") && flush(); }
    // In plain decimal, with a minus sign when negative.
    bool writeNumber(Number value) {
        char digits[12];  // "-2147483648" and room to spare
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
        return write(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
    }
    bool writeLine(std::string_view text) { return write(text) && endLine(); }

    // Every read answers a prompt on the open line. As at the end of input, that
    // line is ended first, so that the report starts a line of its own; the
    // input's failure is the one reported, whether or not the line arrives.
    bool checkInput() {
        if (!input_.hasFailed()) {
            return true;
        }
        output_.write("\n");
        output_.flush();
        return stop(Stop::inputFailed);
    }

    // Notes why the dialogue stops; false, so that a failing step can return it.
    bool stop(Stop why) {
        stop_ = why;
        return false;
    }

    int reportStop() {
        if (stop_ == Stop::inputEnded) {
            report({"Main(): The input ended before ", awaited_, " was entered."});
            return kInputEnded;
        }
        if (stop_ == Stop::inputFailed) {
            report({"Main(): The input could not be read: ", input_.failure(), "."});
        } else {
            report({"Main(): The output could not be written: ", output_.failure(), "."});
        }
        return kStreamFailed;
    }

    // One write of the whole line, so that nothing else written to the same
    // terminal can land inside it. Should that fail too, nothing is left to
    // tell it to.
    void report(std::initializer_list<std::string_view> parts) {
        std::string line;
        for (const std::string_view part : parts) {
            line += part;
        }
        line += '\n';
        errors_.write(line);
        errors_.flush();
    }

    // The open prompt line is ended before the end of input is reported; if
    // that fails, the output's failure is the one reported.
    void endOfInput(const char* awaited) {
        awaited_ = awaited;
        if (endLine()) {
            stop(Stop::inputEnded);
        }
    }

    // Reads the answer to a prompt that is already written, for `awaited`. The
    // rest of the line of an entry that is not a number is dropped, so that the
    // next read starts afresh on the following line, and then the entry is
    // answered.
    EntryRead readEntry(const char* awaited) {
        constexpr EntryRead stopped = {Entry::stopped, 0};
        if (!flush()) {
            return stopped;
        }
        const EntryRead read = readNumber(input_);
        if (read.entry == Entry::notANumber) {
            dropRestOfLine(input_);
        }
        if (!checkInput()) {
            return stopped;
        }
        if (read.entry == Entry::endOfInput) {
            endOfInput(awaited);
            return stopped;
        }
        if (read.entry == Entry::notANumber &&
            !writeLine("The entry is not a whole number from -2147483648 to 2147483647.")) {
            return stopped;
        }
        return read;
    }

    bool greet() {
        return write("Main(): This program obtains a Natural number modulus and a") &&
               write(" non-zero integer from the user and calculates the") &&
               write(" multiplicative inverse of the integer mod the modulus.") && endLine() &&
               endLine();
    }

    bool readModulus() {
        while (modulus_ <= 0) {
            if (!write("Enter the modulus (a Natural number): ")) {
                return false;
            }
            const EntryRead read = readEntry("the modulus");
            if (read.entry == Entry::stopped) {
                return false;
            }
            if (read.entry == Entry::number) {
                modulus_ = read.value;
                if (modulus_ == 0 &&
                    !writeLine(
                        "Natural numbers are positive Integers (i.e. not including zero).")) {
                    return false;
                }
            }
        }
        return write("OK, the modulus entered was: ") && writeNumber(modulus_) && write(".") &&
               endLine() && endLine();
    }

    bool promptForInteger() {
        return writeLine("Now the Integer entered can be negative, but it must be non-zero.") &&
               write(
                   "It must be relatively prime with the modulus, but the calculation function") &&
               writeLine(" checks for that, so don't worry about that right now.") &&
               write("Enter the number: ");
    }

    bool readInteger() {
        while (integer_ == 0) {
            if (!promptForInteger()) {
                return false;
            }
            const EntryRead read = readEntry("the number");
            if (read.entry == Entry::stopped) {
                return false;
            }
            if (read.entry == Entry::number) {
                integer_ = read.value;
                entered_ = read.value;
            }
        }
        return endLine();
    }

    // Brings an integer below 0 or above the modulus into 0 .. modulus - 1 and
    // says so; one from 1 up to the modulus itself is left alone.
    bool reduce() {
        if (integer_ <= modulus_ && integer_ >= 0) {
            return true;
        }
        if (!write("Main(): Reducing the user Integer entered using the modulus... ")) {
            return false;
        }
        integer_ %= modulus_;
        if (integer_ < 0) {
            integer_ += modulus_;
        }
        return write("reduced to: ") && writeNumber(integer_) && write(".") && endLine();
    }

    // modularInverse flushes any message line it writes, and the output keeps
    // a failure there, so the next write finds it.
    bool answer() {
        if (!reduce()) {
            return false;
        }
        if (watchInverse_) {
            watchInverse_(entered_, integer_, modulus_);
        }
        const Number inverse = modularInverse(integer_, modulus_, output_);
        return endLine() &&
               write("Main(): The calculated multiplicative inverse of the number is: ") &&
               (inverse == 0 ? write("invalid (zero returned)") : writeNumber(inverse)) &&
               write(".") && endLine() && endLine();
    }

    // The first read takes what is left of the integer's line, normally just
    // its newline, which reading the integer has already peeked at, so it
    // cannot fail; the second is the one that waits for Enter. The end of
    // input is normal here, but the closing end of line must still be written.
    bool pauseForEnter() {
        if (!write("Press Enter...") || !flush()) {
            return false;
        }
        input_.get();
        input_.get();
        return checkInput() && endLine();
    }

    Input& input_;
    Output& output_;
    Output& errors_;
    const InverseWatcher& watchInverse_;
    Number modulus_ = 0;
    Number integer_ = 0;
    Number entered_ = 0;
    Stop stop_ = Stop::outputFailed;
    const char* awaited_ = "";
};

}  // namespace

int runDialogue(Input& input, Output& output, Output& errors, const InverseWatcher& watchInverse) {
    return Dialogue(input, output, errors, watchInverse).run();
}

}  // namespace modinv
