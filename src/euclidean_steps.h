#ifndef MODINV_EUCLIDEAN_STEPS_H
#define MODINV_EUCLIDEAN_STEPS_H

#include <cstdint>
#include <vector>

#include "modular_inverse.h"

namespace modinv {

// One remainder of the extended Euclidean algorithm, with the quotient of the
// division that left it (0 for the two that the algorithm starts from) and the
// two coefficients that express it through the modulus and the integer:
//     remainder == modulus * modulusCoefficient + integer * integerCoefficient.
struct EuclideanRow {
    std::int64_t quotient;
    std::int64_t remainder;
    std::int64_t modulusCoefficient;
    std::int64_t integerCoefficient;
};

// Why the steps give an inverse or none, as the dialogue reports it.
enum class InverseOutcome {
    found,          // the greatest common divisor is 1
    integerIsZero,  // the integer, reduced, is 0: modularInverse's "argument(s) 0"
    notCoprime,     // the greatest common divisor is above 1
    modulusIsOne,   // modulo 1 every value is 0: there is nothing to invert
};

// The extended Euclidean algorithm on the modulus and the integer, written out
// for a person to follow: the modulus and the integer, then one row for each
// division, down to the first remainder 0. The last non-zero remainder is the
// greatest common divisor; where it is 1, the integer's coefficient there,
// taken modulo the modulus, is the inverse.
struct EuclideanSteps {
    std::vector<EuclideanRow> rows;
    std::int64_t greatestCommonDivisor;
    InverseOutcome outcome;
    Number inverse;  // 1 .. modulus - 1 when found, 0 otherwise
};

// The steps for a pair as the dialogue gives it to modularInverse: a modulus
// of at least 1 and an integer from 0 up to the modulus. The inverse is
// modularInverse's; the console program computes it without the steps.
EuclideanSteps euclideanSteps(Number integer, Number modulus);

}  // namespace modinv

#endif  // MODINV_EUCLIDEAN_STEPS_H
