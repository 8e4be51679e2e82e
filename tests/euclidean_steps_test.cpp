// euclideanSteps: the rows of a worked example, why there is no inverse, and
// for many pairs that every row holds, that the last non-zero remainder is the
// greatest common divisor, and that the inverse is modularInverse's.

#include "euclidean_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

#include "random_seed.h"
#include "test_support.h"

namespace modinv {

// Where GoogleTest finds them for the rows' comparisons and messages.
bool operator==(const EuclideanRow& a, const EuclideanRow& b) {
    return a.quotient == b.quotient && a.remainder == b.remainder &&
           a.modulusCoefficient == b.modulusCoefficient &&
           a.integerCoefficient == b.integerCoefficient;
}

std::ostream& operator<<(std::ostream& out, const EuclideanRow& row) {
    return out << "{" << row.quotient << ", " << row.remainder << ", " << row.modulusCoefficient
               << ", " << row.integerCoefficient << "}";
}

}  // namespace modinv

namespace {

using modinv::EuclideanRow;
using modinv::EuclideanSteps;
using modinv::euclideanSteps;
using modinv::InverseOutcome;
using modinv::Number;

constexpr Number kMax = std::numeric_limits<Number>::max();

// Every row expresses its remainder through the pair, each division is one
// (the remainder below the divisor), the rows end at the first 0, and the
// inverse and the outcome are those of the computation itself.
void expectStepsHold(Number integer, Number modulus) {
    SCOPED_TRACE(testing::Message() << "integer " << integer << ", modulus " << modulus);
    const EuclideanSteps steps = euclideanSteps(integer, modulus);
    ASSERT_GE(steps.rows.size(), 2U);
    EXPECT_EQ(steps.rows[0], (EuclideanRow{0, modulus, 1, 0}));
    EXPECT_EQ(steps.rows[1], (EuclideanRow{0, integer, 0, 1}));
    for (std::size_t i = 0; i < steps.rows.size(); ++i) {
        const EuclideanRow& row = steps.rows[i];
        EXPECT_EQ(row.remainder, std::int64_t{modulus} * row.modulusCoefficient +
                                     std::int64_t{integer} * row.integerCoefficient)
            << "row " << i << ": " << row;
        if (i >= 2) {
            const EuclideanRow& dividend = steps.rows[i - 2];
            const EuclideanRow& divisor = steps.rows[i - 1];
            EXPECT_EQ(dividend.remainder, row.quotient * divisor.remainder + row.remainder);
            EXPECT_GE(row.remainder, 0);
            EXPECT_LT(row.remainder, divisor.remainder);
        }
        EXPECT_EQ(row.remainder == 0, i == steps.rows.size() - 1) << "row " << i;
    }
    EXPECT_EQ(steps.greatestCommonDivisor, std::gcd(integer, modulus));
    EXPECT_EQ(steps.greatestCommonDivisor, steps.rows[steps.rows.size() - 2].remainder);
    EXPECT_EQ(steps.inverse, modinv::test::callModularInverse(integer, modulus).result);
    EXPECT_EQ(steps.outcome == InverseOutcome::found, steps.inverse != 0);
}

TEST(EuclideanSteps, WritesOutTheWorkedExample) {
    // 26 = 3 * 7 + 5, 7 = 1 * 5 + 2, 5 = 2 * 2 + 1, 2 = 2 * 1 + 0; and
    // 1 = 26 * 3 + 7 * (-11), so the inverse of 7 is -11 + 26 = 15.
    const EuclideanSteps steps = euclideanSteps(7, 26);
    const std::vector<EuclideanRow> expected = {
        {0, 26, 1, 0}, {0, 7, 0, 1}, {3, 5, 1, -3}, {1, 2, -1, 4}, {2, 1, 3, -11}, {2, 0, -7, 26},
    };
    EXPECT_EQ(steps.rows, expected);
    EXPECT_EQ(steps.greatestCommonDivisor, 1);
    EXPECT_EQ(steps.outcome, InverseOutcome::found);
    EXPECT_EQ(steps.inverse, 15);
}

TEST(EuclideanSteps, SaysWhyThereIsNoInverse) {
    struct Case {
        Number integer;
        Number modulus;
        InverseOutcome outcome;
        std::int64_t divisor;
    };
    const Case cases[] = {
        {0, 26, InverseOutcome::integerIsZero, 26},     {26, 26, InverseOutcome::notCoprime, 26},
        {4, 10, InverseOutcome::notCoprime, 2},         {1, 1, InverseOutcome::modulusIsOne, 1},
        {kMax, kMax, InverseOutcome::notCoprime, kMax}, {1, 13, InverseOutcome::found, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "integer " << c.integer << ", modulus " << c.modulus);
        const EuclideanSteps steps = euclideanSteps(c.integer, c.modulus);
        EXPECT_EQ(steps.outcome, c.outcome);
        EXPECT_EQ(steps.greatestCommonDivisor, c.divisor);
        expectStepsHold(c.integer, c.modulus);
    }
}

TEST(EuclideanSteps, HoldForTheLimitsAndTheLongestChain) {
    for (const auto& [integer, modulus] :
         std::vector<std::pair<Number, Number>>{{1134903170, 1836311903},
                                                {kMax - 1, kMax},
                                                {kMax - 2, kMax},
                                                {2, kMax},
                                                {1, kMax},
                                                {65537, 65539},
                                                {46340 * 2, 46340 * 4}}) {
        expectStepsHold(integer, modulus);
    }
    // F(46) and F(45), the largest Fibonacci pair in 32 bits, then every
    // Fibonacci number down to F(2) = 1, and 0: 44 divisions.
    EXPECT_EQ(euclideanSteps(1134903170, 1836311903).rows.size(), 46U);
}

TEST(EuclideanSteps, HoldForRandomPairsAsTheDialogueGivesThem) {
    const int seed = modinv::test::randomSeed();
    SCOPED_TRACE(testing::Message() << "rerun with --gtest_random_seed=" << seed);
    std::mt19937_64 random = modinv::test::seeded(seed);
    for (int trial = 0; trial < 1000 && !HasFailure(); ++trial) {
        const auto bits = std::uniform_int_distribution<int>(1, 31)(random);
        const auto modulus = std::max<Number>(1, static_cast<Number>(random() >> (64 - bits)));
        // From 0 up to the modulus itself, as the dialogue passes them on.
        const auto integer = std::uniform_int_distribution<Number>(0, modulus)(random);
        expectStepsHold(integer, modulus);
    }
}

}  // namespace
