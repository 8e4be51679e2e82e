#include "remainder_chain.h"

// modularInverse's loop with the coefficients taken out: the two newest
// remainders take turns being overwritten by the next one.
std::uint32_t remainderChainEnd(std::uint32_t integer, std::uint32_t modulus) {
    std::uint32_t previousRemainder = modulus;
    std::uint32_t currentRemainder = integer;
    for (;;) {
        if (currentRemainder <= 1) {
            return currentRemainder;
        }
        previousRemainder %= currentRemainder;
        if (previousRemainder <= 1) {
            return previousRemainder;
        }
        currentRemainder %= previousRemainder;
    }
}
