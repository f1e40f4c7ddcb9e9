// Division by a constant through its reciprocal against the processor's
// divide, for the divisors and dividends where such a method goes wrong:
// powers of two, the largest magnitudes, both signs, and the values on
// either side of a multiple of the divisor.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "host/basic/constant_divisor.hpp"

using qbcall::host::basic::ConstantDivisor;

namespace {

constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

void expect_exact(std::int32_t d, std::int32_t n) {
    const ConstantDivisor divisor(d);
    // Truncated division in 64 bits, as the general operators do it.
    const std::int64_t q = std::int64_t{n} / d;
    const std::int64_t r = std::int64_t{n} % d;
    ASSERT_EQ(divisor.quotient(n), q) << n << " \\ " << d;
    ASSERT_EQ(divisor.remainder(n), r) << n << " MOD " << d;
}

TEST(ConstantDivisor, MatchesTheDivideAtTheEdges) {
    const std::vector<std::int32_t> divisors = {2,     -2,     3,       -3,      7,          -7,         10,
                                                26,    -26,    1000,    32767,   -32768,     32768,      65536,
                                                65537, 1 << 30, -(1 << 30), 641, 2147483646, highest,    lowest,
                                                lowest + 1};
    for (std::int32_t d : divisors) {
        SCOPED_TRACE(d);
        const std::int64_t m = d < 0 ? -std::int64_t{d} : d;
        std::vector<std::int64_t> dividends = {0, 1, -1, highest, lowest, lowest + 1, highest - 1};
        for (std::int64_t k : {1, 2, 3, 1000}) {
            for (std::int64_t delta : {-1, 0, 1}) {
                dividends.push_back(k * m + delta);
                dividends.push_back(-k * m + delta);
            }
        }
        for (std::int64_t n : dividends)
            if (n >= lowest && n <= highest) expect_exact(d, static_cast<std::int32_t>(n));
    }
}

TEST(ConstantDivisor, MatchesTheDivideOnRandomOperands) {
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::int32_t> any(lowest, highest);
    std::uniform_int_distribution<std::int32_t> small(-70000, 70000);
    for (int i = 0; i < 200000; ++i) {
        std::int32_t d = i % 2 ? any(random) : small(random);
        if (!ConstantDivisor::fits(d)) continue;
        expect_exact(d, any(random));
    }
}

TEST(ConstantDivisor, LeavesZeroAndOneToTheGeneralOperators) {
    for (std::int32_t d : {0, 1, -1}) {
        EXPECT_FALSE(ConstantDivisor::fits(d));
        EXPECT_THROW(ConstantDivisor{d}, std::logic_error);
    }
}

}  // namespace
