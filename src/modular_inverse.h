#ifndef MODINV_MODULAR_INVERSE_H
#define MODINV_MODULAR_INVERSE_H

#include <cstdint>

#include "console_io.h"

namespace modinv {

// Every value that the program reads, computes and prints.
using Number = std::int32_t;

// Returns the multiplicative inverse of `integer` modulo `modulus`: the x in
// 1 .. modulus - 1 for which integer * x leaves remainder 1 on division by the
// modulus, found by the extended Euclidean algorithm.
//
// Returns 0 when there is no inverse, and then writes the reason as one line,
// and flushes it, to `messages`:
//   "modularInverse(): argument(s) 0. Cannot take inverse."
//       when the modulus is 0, the integer is 0, or the integer is negative
//       and a multiple of the modulus (its residue is 0);
//   "modularInverse(): arguments are not relatively prime. Cannot take inverse."
//       when they share a factor greater than 1, a positive multiple of the
//       modulus, the modulus itself included, among them.
// Modulo 1 every value is 0: a positive integer then gives 0 and no message.
//
// Nothing else is written. Every pair of Numbers gives the right answer, with
// no overflow: an integer above the modulus is accepted as it is, a negative
// integer stands for its residue, and a negative modulus for its magnitude.
Number modularInverse(Number integer, Number modulus, Output& messages);

// The same, with the messages on standard output.
Number modularInverse(Number integer, Number modulus);

}  // namespace modinv

#endif  // MODINV_MODULAR_INVERSE_H
