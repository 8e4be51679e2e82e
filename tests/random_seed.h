// A random generator for a test's pairs. A new seed each run widens the
// search, unless GoogleTest's is given: the trace names it, and
// --gtest_random_seed=SEED reruns a failure.
#ifndef MODINV_RANDOM_SEED_H
#define MODINV_RANDOM_SEED_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace modinv::test {

inline int randomSeed() {
    const int given = GTEST_FLAG_GET(random_seed);
    std::random_device device;
    return given != 0 ? given : std::uniform_int_distribution<int>(1, 99999)(device);
}

inline std::mt19937_64 seeded(int seed) {
    return std::mt19937_64(static_cast<std::uint64_t>(seed));
}

}  // namespace modinv::test

#endif  // MODINV_RANDOM_SEED_H
