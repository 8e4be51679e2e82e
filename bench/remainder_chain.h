#ifndef MODINV_BENCH_REMAINDER_CHAIN_H
#define MODINV_BENCH_REMAINDER_CHAIN_H

#include <cstdint>

// The floor under modularInverse's cost: its remainder sequence alone, the same
// chain of dependent divisions in the same order, with no coefficients kept.
// Returns the remainder it stops at, which is 1 exactly when the two are
// coprime. Both arguments must be positive.
std::uint32_t remainderChainEnd(std::uint32_t integer, std::uint32_t modulus);

#endif  // MODINV_BENCH_REMAINDER_CHAIN_H
