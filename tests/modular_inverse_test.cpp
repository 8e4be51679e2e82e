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

#include "known_answers.h"
#include "random_seed.h"
#include "test_support.h"

namespace {

using modinv::modularInverse;
using modinv::Number;

constexpr Number kMax = std::numeric_limits<Number>::max();
constexpr Number kMin = std::numeric_limits<Number>::min();

// The messages as the program writes them, from tests/messages.txt, which
// tests/test_messages.py holds to the program's transcripts.
// Read once, on first use, rather than before main, where a failure to read
// them could not be reported.
const std::string& zeroArgument() {
    static const std::string message = modinv::test::message("zero_argument");
    return message;
}
const std::string& notCoprime() {
    static const std::string message = modinv::test::message("not_coprime");
    return message;
}
constexpr std::string_view kNoMessage;

using Outcome = modinv::test::InverseCall;
using modinv::test::callModularInverse;

// Every line of tests/known_inverses.txt, which the package check gives
// every shipped program too: the limits, the longest remainder sequences,
// negative operands, zero arguments and every modulus at a boundary of bit
// length.
TEST(ModularInverse, GivesKnownAnswersAndMessages) {
    const std::vector<modinv::test::KnownInverse> known = modinv::test::knownInverses();
    ASSERT_GT(known.size(), 100U);
    int wrong = 0;
    for (const modinv::test::KnownInverse& pair : known) {
        const Outcome outcome = callModularInverse(pair.integer, pair.modulus);
        if (outcome.result != pair.expected || outcome.messages != pair.messages) {
            ADD_FAILURE() << "tests/known_inverses.txt:" << pair.line << ": modularInverse("
                          << pair.integer << ", " << pair.modulus << ") gave " << outcome.result
                          << " and \"" << outcome.messages << "\", not " << pair.expected
                          << " and \"" << pair.messages << "\"";
            if (++wrong == 5) {
                return;  // enough to read
            }
        }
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
        EXPECT_EQ(outcome.messages, zeroArgument());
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
        EXPECT_EQ(outcome.messages, zeroArgument());
    } else if (divisor == 1) {
        EXPECT_EQ(outcome.messages, "");
    } else {
        EXPECT_EQ(outcome.messages, notCoprime());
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
                expectedMessages = zeroArgument();
            } else if (expected == 0 && modulus > 1) {
                expectedMessages = notCoprime();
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
    EXPECT_EQ(messages.shown, notCoprime());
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
        {7, 26, 15, kNoMessage}, {4, 10, 0, notCoprime()}, {0, 5, 0, zeroArgument()}};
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
