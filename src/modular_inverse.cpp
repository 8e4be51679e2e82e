#include "modular_inverse.h"

#include "stdio_console.h"

namespace modinv {

namespace {

// One line, flushed; whether the output took it is the caller's to check.
void writeFailure(Output& messages, const char* reason) {
    messages.write("modularInverse(): ");
    messages.write(reason);
    messages.write(" Cannot take inverse.\n");
    messages.flush();
}

// The magnitude of any Number, 2^31 included, fits in 32 unsigned bits.
std::uint32_t magnitude(Number value) {
    const auto wide = static_cast<std::int64_t>(value);
    return static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
}

// The remainder sequence must start from a non-negative integer. A positive one
// is kept as it is, even above the modulus: the first iteration then only swaps
// the pairs. A negative one is replaced by its residue.
std::uint32_t startingRemainder(Number integer, std::uint32_t modulus) {
    if (integer >= 0) {
        return static_cast<std::uint32_t>(integer);
    }
    const std::int64_t remainder = static_cast<std::int64_t>(integer) % modulus;
    return static_cast<std::uint32_t>(remainder < 0 ? remainder + modulus : remainder);
}

// One term of the remainder sequence, with its coefficient: the multiplier of
// the integer that gives this remainder modulo the modulus.
struct Term {
    std::uint32_t remainder;
    std::int64_t coefficient;
};

// One iteration, written over the older of the two newest terms: it divides by
// the newer one and becomes the next term.
void advance(Term& older, const Term& newer) {
    const std::uint32_t quotient = older.remainder / newer.remainder;
    older.remainder -= quotient * newer.remainder;
    older.coefficient -= static_cast<std::int64_t>(quotient) * newer.coefficient;
}

// Runs the iterations while the newest remainder is above 1 and returns the
// newest term. The two terms take turns being overwritten, so that no
// iteration spends time moving the current pair into the previous one.
Term lastTerm(Term previous, Term current) {
    for (;;) {
        if (current.remainder <= 1) {
            return current;
        }
        advance(previous, current);
        if (previous.remainder <= 1) {
            return previous;
        }
        advance(current, previous);
    }
}

}  // namespace

Number modularInverse(Number integer, Number modulus, Output& messages) {
    const std::uint32_t modulusMagnitude = magnitude(modulus);
    const std::uint32_t start =
        modulusMagnitude == 0 ? 0 : startingRemainder(integer, modulusMagnitude);
    if (start == 0) {
        writeFailure(messages, "argument(s) 0.");
        return 0;
    }

    // Remainders and quotients never exceed the larger argument, so 32 unsigned
    // bits hold them exactly. The previous coefficient starts at 0, which is
    // the modulus modulo itself: every coefficient then differs by a multiple
    // of the modulus from the one that a start at the modulus gives, so the
    // result is the same. But each stays within the modulus in size, so 64
    // bits hold every product, and the result needs no division at the end.
    const Term last = lastTerm({modulusMagnitude, 0}, {start, 1});
    if (last.remainder != 1) {
        writeFailure(messages, "arguments are not relatively prime.");
        return 0;
    }
    // The last coefficient lies within half the modulus on either side of 0,
    // except modulo 1, where the integer 1 leaves the coefficient 1.
    std::int64_t inverse = last.coefficient;
    if (inverse < 0) {
        inverse += modulusMagnitude;
    }
    if (inverse >= modulusMagnitude) {
        inverse -= modulusMagnitude;
    }
    return static_cast<Number>(inverse);
}

Number modularInverse(Number integer, Number modulus) {
    return modularInverse(integer, modulus, standardOutput());
}

}  // namespace modinv
