/*
 * Builds the extended Euclidean table, each new row from the two before it, then reads the
 * greatest common divisor, the outcome and any inverse off the last row with a non-zero remainder.
 */
#include "euclidean_steps.h"

namespace modinv {

namespace {

// Every remainder lies within the modulus and every coefficient within the
// modulus or the integer in size, so 64 bits hold them and their products.
EuclideanRow divide(const EuclideanRow& older, const EuclideanRow& newer) {
    const std::int64_t quotient = older.remainder / newer.remainder;
    return {quotient, older.remainder - quotient * newer.remainder,
            older.modulusCoefficient - quotient * newer.modulusCoefficient,
            older.integerCoefficient - quotient * newer.integerCoefficient};
}

// Zero is tested first, as its divisor is the modulus itself: 0 modulo 1 would otherwise give
// modulusIsOne.
InverseOutcome outcomeOf(Number integer, Number modulus, std::int64_t greatestCommonDivisor) {
    if (integer == 0) {
        return InverseOutcome::integerIsZero;
    }
    if (greatestCommonDivisor != 1) {
        return InverseOutcome::notCoprime;
    }
    return modulus == 1 ? InverseOutcome::modulusIsOne : InverseOutcome::found;
}

}  // namespace

EuclideanSteps euclideanSteps(Number integer, Number modulus) {
    EuclideanSteps steps{{{0, modulus, 1, 0}, {0, integer, 0, 1}}, modulus, {}, 0};
    while (steps.rows.back().remainder != 0) {
        const std::size_t newest = steps.rows.size() - 1;
        steps.rows.push_back(divide(steps.rows[newest - 1], steps.rows[newest]));
    }
    // The newest row has remainder 0, so the divisor stands one row earlier; for integer 0 no
    // division runs and this is the modulus row.
    const EuclideanRow& last = steps.rows[steps.rows.size() - 2];
    steps.greatestCommonDivisor = last.remainder;
    steps.outcome = outcomeOf(integer, modulus, last.remainder);
    if (steps.outcome == InverseOutcome::found) {
        // The coefficient can be negative, and % keeps its sign: 3 modulo 7 ends with -2, which
        // becomes 5, and 3 * 5 = 2 * 7 + 1.
        const std::int64_t residue = last.integerCoefficient % modulus;
        steps.inverse = static_cast<Number>(residue < 0 ? residue + modulus : residue);
    }
    return steps;
}

}  // namespace modinv
