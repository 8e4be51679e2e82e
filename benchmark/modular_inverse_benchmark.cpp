// Times one inverse of a 32-bit integer modulo a 32-bit modulus: modularInverse
// against the number-theory libraries that were found when this was built, all
// on the same coprime pairs. Before timing, each library's answers are checked
// against modularInverse's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modular_inverse.h"

#ifdef MODINV_WITH_GMP
#include <gmp.h>
#endif
#ifdef MODINV_WITH_FLINT
#include <flint/ulong_extras.h>
#endif
#ifdef MODINV_WITH_NTL
#include <NTL/ZZ.h>
#endif

namespace {

struct Pair {
    Number integer;
    Number modulus;
};

constexpr std::size_t kPairsPerWorkload = 4096;

// Moduli of exactly `bits` bits and integers below them, all coprime, so that
// no call has a message to write.
std::vector<Pair> randomPairs(int bits) {
    std::mt19937_64 random(static_cast<std::uint64_t>(bits));
    const std::int64_t low = std::int64_t{1} << (bits - 1);
    const std::int64_t high = std::min<std::int64_t>((std::int64_t{1} << bits) - 1, INT32_MAX);
    std::uniform_int_distribution<std::int64_t> modulusOf(low, high);
    std::vector<Pair> pairs;
    while (pairs.size() < kPairsPerWorkload) {
        const std::int64_t modulus = modulusOf(random);
        const std::int64_t integer =
            std::uniform_int_distribution<std::int64_t>(1, modulus - 1)(random);
        if (modulus > 2 && std::gcd(integer, modulus) == 1) {
            pairs.push_back({static_cast<Number>(integer), static_cast<Number>(modulus)});
        }
    }
    return pairs;
}

// The longest remainder sequences in 32 bits: every quotient is 1. The eight
// largest pairs of consecutive Fibonacci numbers, over and over.
std::vector<Pair> fibonacciPairs() {
    std::vector<std::int64_t> fibonacci = {1, 2};
    while (fibonacci.back() + fibonacci[fibonacci.size() - 2] <= INT32_MAX) {
        fibonacci.push_back(fibonacci.back() + fibonacci[fibonacci.size() - 2]);
    }
    std::vector<Pair> pairs;
    for (std::size_t i = 0; pairs.size() < kPairsPerWorkload; ++i) {
        const std::size_t larger = fibonacci.size() - 1 - i % 8;
        pairs.push_back(
            {static_cast<Number>(fibonacci[larger - 1]), static_cast<Number>(fibonacci[larger])});
    }
    return pairs;
}

using Inverse = std::function<Number(Number, Number)>;

void timeInverses(benchmark::State& state, const Inverse& inverse, const std::vector<Pair>& pairs) {
    for (const Pair& pair : pairs) {
        std::ostringstream unused;
        if (inverse(pair.integer, pair.modulus) !=
            modularInverse(pair.integer, pair.modulus, unused)) {
            state.SkipWithError("answers differ from modularInverse's");
            return;
        }
    }
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            benchmark::DoNotOptimize(inverse(pair.integer, pair.modulus));
        }
    }
    const double inverses =
        static_cast<double>(state.iterations()) * static_cast<double>(pairs.size());
    // Seconds per inverse, shown with an SI prefix: "63.4n" is 63.4 ns.
    state.counters["per_inverse"] =
        benchmark::Counter(inverses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each competitor is called through the same std::function, so that the call
// costs the same for all.
std::vector<std::pair<std::string, Inverse>> competitors() {
    std::vector<std::pair<std::string, Inverse>> all;
    all.emplace_back(
        "modinv", [](Number integer, Number modulus) { return modularInverse(integer, modulus); });
#ifdef MODINV_WITH_GMP
    all.emplace_back("gmp", [](Number integer, Number modulus) {
        // Set up once: allocation is not what is being timed.
        static struct Operands {
            mpz_t integer, modulus, inverse;
            Operands() { mpz_inits(integer, modulus, inverse, nullptr); }
            ~Operands() { mpz_clears(integer, modulus, inverse, nullptr); }
        } operands;
        mpz_set_ui(operands.integer, static_cast<unsigned long>(integer));
        mpz_set_ui(operands.modulus, static_cast<unsigned long>(modulus));
        mpz_invert(operands.inverse, operands.integer, operands.modulus);
        return static_cast<Number>(mpz_get_ui(operands.inverse));
    });
#endif
#ifdef MODINV_WITH_FLINT
    all.emplace_back("flint", [](Number integer, Number modulus) {
        return static_cast<Number>(
            n_invmod(static_cast<ulong>(integer), static_cast<ulong>(modulus)));
    });
#endif
#ifdef MODINV_WITH_NTL
    all.emplace_back("ntl", [](Number integer, Number modulus) {
        return static_cast<Number>(NTL::InvMod(long{integer}, long{modulus}));
    });
#endif
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::pair<std::string, std::vector<Pair>>> workloads = {
        {"8-bit", randomPairs(8)},   {"16-bit", randomPairs(16)},     {"24-bit", randomPairs(24)},
        {"31-bit", randomPairs(31)}, {"fibonacci", fibonacciPairs()},
    };
    for (const auto& [workloadName, pairs] : workloads) {
        for (const auto& [name, inverse] : competitors()) {
            std::string benchmarkName = workloadName;
            benchmarkName.append("/").append(name);
            benchmark::RegisterBenchmark(benchmarkName.c_str(), timeInverses, inverse, pairs);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
