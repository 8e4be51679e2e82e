// modularInverse: known answers, the contract over random and boundary pairs,
// and every small modulus against a search by trial.

#include "modular_inverse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "random_seed.h"
#include "test_support.h"

namespace {

using modinv::modularInverse;
using modinv::Number;

constexpr Number kMax = std::numeric_limits<Number>::max();
constexpr Number kMin = std::numeric_limits<Number>::min();

constexpr std::string_view kZeroArgument =
    "modularInverse(): argument(s) 0. Cannot take inverse.\n";
constexpr std::string_view kNotCoprime =
    "modularInverse(): arguments are not relatively prime. Cannot take inverse.\n";
constexpr std::string_view kNoMessage;

using Outcome = modinv::test::InverseCall;
using modinv::test::callModularInverse;

struct KnownCase {
    Number integer;
    Number modulus;
    Number expected;
    std::string_view messages;
};

constexpr KnownCase kKnownCases[] = {
    // One iteration; the worked example; a coefficient that, started from the
    // modulus, ends negative (-5) and is lifted.
    {3, 7, 5, kNoMessage},
    {7, 26, 15, kNoMessage},
    {3, 8, 3, kNoMessage},
    // Above the modulus: the first quotient is 0 and only swaps the pairs.
    {10, 7, 5, kNoMessage},
    {33, 26, 15, kNoMessage},
    // No iteration at all.
    {1, 13, 1, kNoMessage},
    // Modulo 1 there is no inverse, and no failure to report.
    {1, 1, 0, kNoMessage},
    {2, 1, 0, kNoMessage},
    {kMax, 1, 0, kNoMessage},
    // A zero argument.
    {0, 13, 0, kZeroArgument},
    {13, 0, 0, kZeroArgument},
    {0, 0, 0, kZeroArgument},
    {0, 1, 0, kZeroArgument},
    // A shared factor: remainders 10, 4, 2, 0; and an integer equal to the modulus.
    {4, 10, 0, kNotCoprime},
    {26, 26, 0, kNotCoprime},
    {kMax, kMax, 0, kNotCoprime},
    {46340 * 2, 46340 * 4, 0, kNotCoprime},
    // The largest moduli. With an integer two below an odd modulus, coefficients
    // that start from the modulus leave 32 bits from modulus 2^16 + 3 on.
    {65537, 65539, 32769, kNoMessage},
    {kMax - 2, kMax, 1073741823, kNoMessage},
    {kMax - 1, kMax, kMax - 1, kNoMessage},
    {2, kMax, 1073741824, kNoMessage},
    {46341, kMax, 2147020238, kNoMessage},
    {1, kMax, 1, kNoMessage},
    // The longest remainder sequence in 32 bits: consecutive Fibonacci numbers.
    {1134903170, 1836311903, 1134903170, kNoMessage},
    {1836311903, 1134903170, 433494437, kNoMessage},
    // A negative integer stands for its residue, the most negative one included.
    {-19, 26, 15, kNoMessage},
    {-52, 26, 0, kZeroArgument},
    {kMin, kMax, kMax - 1, kNoMessage},
    {kMin, 3, 1, kNoMessage},
    {kMin, 2, 0, kZeroArgument},
    {kMin, 1, 0, kZeroArgument},
    // A negative modulus stands for its magnitude, 2^31 included.
    {3, -7, 5, kNoMessage},
    {3, kMin, 715827883, kNoMessage},
    {kMin, kMin, 0, kZeroArgument},
    {4, kMin, 0, kNotCoprime},
};

TEST(ModularInverse, GivesKnownAnswersAndMessages) {
    for (const KnownCase& known : kKnownCases) {
        SCOPED_TRACE(testing::Message()
                     << "modularInverse(" << known.integer << ", " << known.modulus << ")");
        const Outcome outcome = callModularInverse(known.integer, known.modulus);
        EXPECT_EQ(outcome.result, known.expected);
        EXPECT_EQ(outcome.messages, known.messages);
    }
}

// What the contract says of any pair, checked with 64-bit arithmetic and
// std::gcd rather than the function's own loop.
void expectContractHolds(Number integer, Number modulus) {
    SCOPED_TRACE(testing::Message() << "modularInverse(" << integer << ", " << modulus << ")");
    const Outcome outcome = callModularInverse(integer, modulus);
    const std::int64_t divisor = modulus < 0 ? -std::int64_t{modulus} : modulus;
    if (divisor == 0) {
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.messages, kZeroArgument);
        return;
    }
    const std::int64_t residue = (integer % divisor + divisor) % divisor;
    const bool coprime = std::gcd(residue, divisor) == 1;
    if (outcome.result != 0) {
        EXPECT_GE(outcome.result, 1);
        EXPECT_LT(outcome.result, divisor);
        EXPECT_EQ(residue * outcome.result % divisor, 1);
        EXPECT_EQ(outcome.messages, "");
        return;
    }
    EXPECT_TRUE(divisor == 1 || !coprime) << "0 returned, but an inverse exists";
    if (integer == 0 || (integer < 0 && residue == 0)) {
        EXPECT_EQ(outcome.messages, kZeroArgument);
    } else if (divisor == 1) {
        EXPECT_EQ(outcome.messages, "");
    } else {
        EXPECT_EQ(outcome.messages, kNotCoprime);
    }
}

// Values at every bit length, the ends of the range and their neighbours.
std::vector<Number> boundaryValues() {
    std::vector<Number> values = {0, 1, 2, 3, kMax, kMax - 1, kMax - 2, kMin, kMin + 1, -1, -2};
    for (int bit = 2; bit < 31; ++bit) {
        const Number power = Number{1} << bit;
        values.insert(values.end(), {power - 1, power, power + 1, -power});
    }
    return values;
}

TEST(ModularInverse, HoldsItsContractForBoundaryPairs) {
    const std::vector<Number> values = boundaryValues();
    for (const Number integer : values) {
        for (const Number modulus : values) {
            expectContractHolds(integer, modulus);
            if (HasFailure()) {
                return;  // the first pair that breaks it is enough to read
            }
        }
    }
}

TEST(ModularInverse, HoldsItsContractForRandomPairsOfEverySize) {
    const int seed = modinv::test::randomSeed();
    SCOPED_TRACE(testing::Message() << "rerun with --gtest_random_seed=" << seed);
    std::mt19937_64 random = modinv::test::seeded(seed);
    // A random bit length first, so that small operands are as common as large.
    const auto randomNumber = [&random] {
        const auto bits = std::uniform_int_distribution<int>(1, 31)(random);
        const auto value = static_cast<Number>(random() >> (64 - bits));
        return random() % 8 == 0 ? static_cast<Number>(-value) : value;
    };
    for (int trial = 0; trial < 200000 && !HasFailure(); ++trial) {
        expectContractHolds(randomNumber(), randomNumber());
    }
}

TEST(ModularInverse, FollowsLongRemainderSequencesOfFibonacciNumbers) {
    std::vector<Number> fibonacci = {1, 2};
    while (fibonacci.back() <= kMax - fibonacci[fibonacci.size() - 2]) {
        fibonacci.push_back(fibonacci.back() + fibonacci[fibonacci.size() - 2]);
    }
    for (std::size_t i = 1; i < fibonacci.size() && !HasFailure(); ++i) {
        expectContractHolds(fibonacci[i - 1], fibonacci[i]);
        expectContractHolds(fibonacci[i], fibonacci[i - 1]);
        expectContractHolds(fibonacci[i] - 1, fibonacci[i]);
    }
}

// The inverses modulo `modulus` of 1 .. modulus - 1, found by walking each
// integer's multiples until one leaves remainder 1; 0 where there is none.
std::vector<Number> inversesByTrial(Number modulus) {
    std::vector<Number> inverses(static_cast<std::size_t>(modulus), 0);
    for (Number integer = 1; integer < modulus; ++integer) {
        if (inverses[static_cast<std::size_t>(integer)] != 0 || std::gcd(integer, modulus) != 1) {
            continue;
        }
        Number multiple = integer;
        Number factor = 1;
        while (multiple != 1) {
            multiple += integer;
            multiple -= multiple >= modulus ? modulus : 0;
            ++factor;
        }
        // Inverse pairs: the walk for the partner is then not needed.
        inverses[static_cast<std::size_t>(integer)] = factor;
        inverses[static_cast<std::size_t>(factor)] = integer;
    }
    return inverses;
}

TEST(ModularInverse, AgreesWithTrialForEverySmallModulusAndInteger) {
    for (Number modulus = 1; modulus <= 2048; ++modulus) {
        const std::vector<Number> inverses = inversesByTrial(modulus);
        for (Number integer = 0; integer <= modulus; ++integer) {
            const Number expected =
                integer == modulus ? 0 : inverses[static_cast<std::size_t>(integer)];
            std::string_view expectedMessages;
            if (integer == 0) {
                expectedMessages = kZeroArgument;
            } else if (expected == 0 && modulus > 1) {
                expectedMessages = kNotCoprime;
            }
            const auto [result, messages] = callModularInverse(integer, modulus);
            if (result != expected || messages != expectedMessages) {
                ADD_FAILURE() << "modularInverse(" << integer << ", " << modulus << ") gave "
                              << result << " and \"" << messages << "\", not " << expected
                              << " and \"" << expectedMessages << "\"";
                return;
            }
        }
    }
}

TEST(ModularInverse, FlushesEachMessage) {
    Display messages;  // shows only what was flushed, as a terminal or pipe does
    modularInverse(4, 10, messages);
    EXPECT_EQ(messages.shown, kNotCoprime);
    EXPECT_EQ(messages.unflushed, "");
}

// Without an output of its own, the computation writes its messages where the
// program's dialogue goes: standard output.
TEST(ModularInverse, WritesItsMessagesToStandardOutputByDefault) {
    struct Case {
        Number integer;
        Number modulus;
        Number expected;
        std::string_view messages;
    };
    const Case cases[] = {
        {7, 26, 15, kNoMessage}, {4, 10, 0, kNotCoprime}, {0, 5, 0, kZeroArgument}};
    for (const Case& known : cases) {
        SCOPED_TRACE(std::to_string(known.integer) + " mod " + std::to_string(known.modulus));
        testing::internal::CaptureStdout();
        const Number result = modularInverse(known.integer, known.modulus);
        const std::string captured = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, known.expected);
        EXPECT_EQ(captured, known.messages);
    }
}

}  // namespace
