#include "dialogue.h"

#include <cstdint>
#include <iostream>
#include <limits>

#include "modular_inverse.h"

namespace {

using CharTraits = std::istream::traits_type;

// What came of one attempt to read a Number.
enum class Entry { number, notANumber, endOfInput };

struct EntryRead {
    Entry entry;
    Number value;
};

void endLine(std::ostream& output) { output << '\n' << std::flush; }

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

// Reads the answer to a prompt that is already written. A failed read is
// answered here, and the rest of its line is dropped, so that the next read
// starts afresh on the following line.
EntryRead readEntry(std::istream& input, std::ostream& output) {
    output.flush();
    const EntryRead read = readNumber(input);
    if (read.entry == Entry::notANumber) {
        output << "The entry is not a whole number from -2147483648 to 2147483647.";
        endLine(output);
        input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return read;
}

int reportEndOfInput(std::ostream& output, std::ostream& errors, const char* awaited) {
    endLine(output);
    errors << "Main(): The input ended before " << awaited << " was entered." << std::endl;
    return 1;
}

void greet(std::ostream& output) {
    output << "Main(): This program obtains a Natural number modulus and a"
           << " non-zero integer from the user and calculates the"
           << " multiplicative inverse of the integer mod the modulus.";
    endLine(output);
    endLine(output);
}

void promptForInteger(std::ostream& output) {
    output << "Now the Integer entered can be negative, but it must be non-zero.";
    endLine(output);
    output << "It must be relatively prime with the modulus, but the calculation function"
           << " checks for that, so don't worry about that right now.";
    endLine(output);
    output << "Enter the number: ";
}

// Brings an integer below 0 or above the modulus into 0 .. modulus - 1 and says
// so; one from 1 up to the modulus itself is left alone.
Number reduce(Number integer, Number modulus, std::ostream& output) {
    if (integer <= modulus && integer >= 0) {
        return integer;
    }
    output << "Main(): Reducing the user Integer entered using the modulus... ";
    Number reduced = integer % modulus;
    if (reduced < 0) {
        reduced += modulus;
    }
    output << "reduced to: " << reduced << ".";
    endLine(output);
    return reduced;
}

void reportInverse(Number inverse, std::ostream& output) {
    output << "Main(): The calculated multiplicative inverse of the number is: ";
    if (inverse == 0) {
        output << "invalid (zero returned)";
    } else {
        output << inverse;
    }
    output << ".";
    endLine(output);
    endLine(output);
}

// The first read takes what is left of the integer's line, normally just its
// newline; the second is the one that waits for Enter.
void pauseForEnter(std::istream& input, std::ostream& output) {
    output << "Press Enter...";
    output.flush();
    input.get();
    input.get();
    endLine(output);
}

}  // namespace

int runDialogue(std::istream& input, std::ostream& output, std::ostream& errors) {
    Number modulus = 0;
    Number integer = 0;

    greet(output);
    while (modulus <= 0) {
        output << "Enter the modulus (a Natural number): ";
        const EntryRead read = readEntry(input, output);
        if (read.entry == Entry::endOfInput) {
            return reportEndOfInput(output, errors, "the modulus");
        }
        if (read.entry == Entry::number) {
            modulus = read.value;
            if (modulus == 0) {
                output << "Natural numbers are positive Integers (i.e. not including zero).";
                endLine(output);
            }
        }
    }
    output << "OK, the modulus entered was: " << modulus << ".";
    endLine(output);
    endLine(output);

    while (integer == 0) {
        promptForInteger(output);
        const EntryRead read = readEntry(input, output);
        if (read.entry == Entry::endOfInput) {
            return reportEndOfInput(output, errors, "the number");
        }
        if (read.entry == Entry::number) {
            integer = read.value;
        }
    }
    endLine(output);

    integer = reduce(integer, modulus, output);
    const Number inverse = modularInverse(integer, modulus, output);
    endLine(output);
    reportInverse(inverse, output);
    pauseForEnter(input, output);
    return 0;
}
