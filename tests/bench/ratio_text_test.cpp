// How the benchmark driver words a ratio of times: faster or slower, to two
// significant digits, never a bare fraction.
#include <gtest/gtest.h>

#include "bench/ratios.hpp"

namespace {

TEST(RatioText, TwoSignificantDigitsEitherWay) {
    const struct {
        double ratio;
        const char* text;
    } cases[] = {
        {1 / 35.2, "35\u00d7 faster"},  // a fraction reads as the times faster
        {0.03, "33\u00d7 faster"},       {4.23, "4.2\u00d7 slower"},      {4.25001, "4.3\u00d7 slower"},
        {1.0 / 1.8, "1.8\u00d7 faster"}, {9.96, "10\u00d7 slower"},  // rounding carries into a new digit
        {99.6, "100\u00d7 slower"},      {1 / 123.4, "120\u00d7 faster"},  // two digits, not three
        {1.0, "1.0\u00d7 slower"},       {0.999, "1.0\u00d7 faster"},     {12.5, "13\u00d7 slower"},
    };
    for (const auto& c : cases) EXPECT_EQ(qbcall::bench::describe_ratio(c.ratio), c.text) << c.ratio;
}

TEST(RatioText, NoRatioOfAZeroTime) {
    EXPECT_EQ(qbcall::bench::describe_ratio(0), "no ratio (a time of zero)");
    EXPECT_EQ(qbcall::bench::describe_ratio(1.0 / 0.0), "no ratio (a time of zero)");
}

}  // namespace
