#include "dialogue.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "modular_inverse.h"

namespace {

using CharTraits = std::istream::traits_type;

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
// input can overflow anything.
EntryRead readNumber(std::istream& input) {
    while (isWhiteSpace(input.peek())) {
        input.get();
    }
    int next = input.peek();
    if (next == CharTraits::eof()) {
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

// One run of the dialogue on its three streams. Each step that writes ends by
// flushing and says whether the output took it; each read says whether the
// input could be read. A step that fails notes why the dialogue stops, and
// nothing after it writes or reads.
class Dialogue {
  public:
    Dialogue(std::istream& input, std::ostream& output, std::ostream& errors,
             const FailureCause& causeOf, const OutputCloser& closeOutput,
             const InverseWatcher& watchInverse)
        : input_(input),
          output_(output),
          errors_(errors),
          causeOf_(causeOf),
          closeOutput_(closeOutput),
          watchInverse_(watchInverse) {}

    int run() {
        const bool completed =
            greet() && readModulus() && readInteger() && answer() && pauseForEnter();
        // The end of input leaves the output whole, so it too must be closed;
        // after a failed stream the status is already 2.
        if ((completed || stop_ == Stop::inputEnded) && !closed()) {
            return reportStop();
        }
        return completed ? kDialogueCompleted : reportStop();
    }

  private:
    enum class Stop { inputEnded, inputFailed, outputFailed };

    // The one place that decides that a stream has failed.
    bool outputFailed() const { return !output_.good(); }
    bool inputFailed() const { return input_.bad(); }

    bool outputHolds() { return !outputFailed() || stop(Stop::outputFailed); }
    bool flushed() {
        output_.flush();
        return outputHolds();
    }
    bool closed() {
        if (closeOutput_ && !closeOutput_()) {
            output_.setstate(std::ios::badbit);
        }
        return outputHolds();
    }
    bool endLine() {
        output_ << '\n';
        return flushed();
    }
    bool writeLine(const char* text) {
        output_ << text;
        return endLine();
    }
    // Every read answers a prompt on the open line. As at the end of input, that
    // line is ended first, so that the report starts a line of its own; the
    // input's failure is the one reported, whether or not the line arrives.
    bool readable() {
        if (!inputFailed()) {
            return true;
        }
        output_ << '\n' << std::flush;
        return stop(Stop::inputFailed);
    }

    // Notes why the dialogue stops; false, so that a failing step can return it.
    bool stop(Stop why) {
        stop_ = why;
        return false;
    }

    int reportStop() {
        if (stop_ == Stop::inputEnded) {
            report(std::string("Main(): The input ended before ") + awaited_ + " was entered.");
            return kInputEnded;
        }
        if (stop_ == Stop::inputFailed) {
            report("Main(): The input could not be read: " + causeOf_(input_) + ".");
        } else {
            report("Main(): The output could not be written: " + causeOf_(output_) + ".");
        }
        return kStreamFailed;
    }

    // One write of the whole line, so that nothing else written to the same
    // terminal can land inside it.
    void report(std::string line) {
        line += '\n';
        errors_.write(line.data(), static_cast<std::streamsize>(line.size()));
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
        if (!flushed()) {
            return stopped;
        }
        const EntryRead read = readNumber(input_);
        if (read.entry == Entry::notANumber) {
            input_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        if (!readable()) {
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
        output_ << "Main(): This program obtains a Natural number modulus and a"
                << " non-zero integer from the user and calculates the"
                << " multiplicative inverse of the integer mod the modulus.";
        return endLine() && endLine();
    }

    bool readModulus() {
        while (modulus_ <= 0) {
            output_ << "Enter the modulus (a Natural number): ";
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
        output_ << "OK, the modulus entered was: " << modulus_ << ".";
        return endLine() && endLine();
    }

    bool promptForInteger() {
        if (!writeLine("Now the Integer entered can be negative, but it must be non-zero.") ||
            !writeLine("It must be relatively prime with the modulus, but the calculation function"
                       " checks for that, so don't worry about that right now.")) {
            return false;
        }
        output_ << "Enter the number: ";
        return true;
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
        output_ << "Main(): Reducing the user Integer entered using the modulus... ";
        integer_ %= modulus_;
        if (integer_ < 0) {
            integer_ += modulus_;
        }
        output_ << "reduced to: " << integer_ << ".";
        return endLine();
    }

    // modularInverse flushes any message line it writes, so the output is
    // checked once it returns.
    bool answer() {
        if (!reduce()) {
            return false;
        }
        if (watchInverse_) {
            watchInverse_(entered_, integer_, modulus_);
        }
        const Number inverse = modularInverse(integer_, modulus_, output_);
        if (!flushed() || !endLine()) {
            return false;
        }
        output_ << "Main(): The calculated multiplicative inverse of the number is: ";
        if (inverse == 0) {
            output_ << "invalid (zero returned)";
        } else {
            output_ << inverse;
        }
        output_ << ".";
        return endLine() && endLine();
    }

    // The first read takes what is left of the integer's line, normally just
    // its newline, which reading the integer has already peeked at, so it
    // cannot fail; the second is the one that waits for Enter. The end of
    // input is normal here, but the closing end of line must still be written.
    bool pauseForEnter() {
        output_ << "Press Enter...";
        if (!flushed()) {
            return false;
        }
        input_.get();
        input_.get();
        return readable() && endLine();
    }

    std::istream& input_;
    std::ostream& output_;
    std::ostream& errors_;
    const FailureCause& causeOf_;
    const OutputCloser& closeOutput_;
    const InverseWatcher& watchInverse_;
    Number modulus_ = 0;
    Number integer_ = 0;
    Number entered_ = 0;
    Stop stop_ = Stop::outputFailed;
    const char* awaited_ = "";
};

}  // namespace

int runDialogue(std::istream& input, std::ostream& output, std::ostream& errors,
                const FailureCause& causeOf, const OutputCloser& closeOutput,
                const InverseWatcher& watchInverse) {
    return Dialogue(input, output, errors, causeOf, closeOutput, watchInverse).run();
}
