#include "modular_inverse.h"

#include <iostream>

namespace {

void writeFailure(std::ostream& messages, const char* reason) {
    messages << "modularInverse(): " << reason << " Cannot take inverse." << std::endl;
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

}  // namespace

Number modularInverse(Number integer, Number modulus, std::ostream& messages) {
    const std::uint32_t divisor = magnitude(modulus);
    const std::uint32_t start = divisor == 0 ? 0 : startingRemainder(integer, divisor);
    if (start == 0) {
        writeFailure(messages, "argument(s) 0.");
        return 0;
    }

    // Remainders and quotients never exceed the larger argument, so 32 unsigned
    // bits hold them exactly. Starting the coefficients from the modulus rather
    // than 0 grows them, and the products an iteration forms, to about the
    // product of the two arguments: 64 bits hold that for any two 32-bit ones.
    std::uint32_t previousRemainder = divisor;
    std::uint32_t currentRemainder = start;
    std::int64_t previousCoefficient = divisor;
    std::int64_t currentCoefficient = 1;
    while (currentRemainder > 1) {
        const std::uint32_t quotient = previousRemainder / currentRemainder;
        const std::uint32_t nextRemainder = previousRemainder - quotient * currentRemainder;
        const std::int64_t nextCoefficient =
            previousCoefficient - static_cast<std::int64_t>(quotient) * currentCoefficient;
        previousRemainder = currentRemainder;
        currentRemainder = nextRemainder;
        previousCoefficient = currentCoefficient;
        currentCoefficient = nextCoefficient;
    }

    if (currentRemainder != 1) {
        writeFailure(messages, "arguments are not relatively prime.");
        return 0;
    }
    // The remainder takes the coefficient's sign; one lift makes it a residue.
    std::int64_t inverse = currentCoefficient % divisor;
    if (inverse < 0) {
        inverse += divisor;
    }
    return static_cast<Number>(inverse);
}

Number modularInverse(Number integer, Number modulus) {
    return modularInverse(integer, modulus, std::cout);
}
