#include "driver/system/whole_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Each value with its nearest whole number, halves to even and away from zero.
struct Case {
    double value, toEven, awayFromZero;
};

TEST(WholeRounding, HalvesGoToEvenOrAwayFromZeroAndTheRestToTheNearest) {
    const Case cases[] = {
        {0, 0, 0},           {0.5, 0, 1},         {1.5, 2, 2},        {2.5, 2, 3},
        {-0.5, 0, -1},       {-1.5, -2, -2},      {-2.5, -2, -3},     {2.6, 3, 3},
        {-2.6, -3, -3},      {2.4, 2, 2},         {-0.3, 0, 0},       {65535.5, 65536, 65536},
        // The largest double below a half: adding 0.5 to it would give 1.
        {0.49999999999999994, 0, 0},
        {4503599627370495.5, 4503599627370496, 4503599627370496},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
        {-1e15 - 0.5, -1e15, -1e15 - 1},
        {1e18, 1e18, 1e18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfToEven(c.value), c.toEven) << c.value;
        EXPECT_EQ(RoundHalfAwayFromZero(c.value), static_cast<long>(c.awayFromZero)) << c.value;
    }
}

TEST(WholeRounding, NumbersBeyondRangeAndNaNAreKeptOrHeldAtTheEnds) {
    EXPECT_EQ(RoundHalfToEven(1e300), 1e300);
    EXPECT_EQ(RoundHalfToEven(-Inf), -Inf);
    EXPECT_TRUE(std::isnan(RoundHalfToEven(std::nan(""))));
    EXPECT_EQ(RoundHalfAwayFromZero(1e300), std::numeric_limits<long>::max());
    EXPECT_EQ(RoundHalfAwayFromZero(-Inf), std::numeric_limits<long>::min());
    EXPECT_EQ(RoundHalfAwayFromZero(std::nan("")), std::numeric_limits<long>::min());
}

// The library's own rounding is the reference: the same result, the sign of
// a zero included, for fractions, halves, negatives, both zeros, the edge of
// the doubles that hold fractions, and values beyond it.
TEST(WholeRounding, DownUpAndTowardZeroGiveWhatTheLibraryGives) {
    const double values[] = {0.0,
                             -0.0,
                             0.3,
                             -0.3,
                             0.5,
                             -0.5,
                             0.99999999999999989,
                             -0.99999999999999989,
                             1.0,
                             -1.0,
                             2.5,
                             -2.5,
                             59.9,
                             -60.1,
                             86399.999,
                             4503599627370495.5,
                             -4503599627370495.5,
                             4503599627370496.0,
                             -4503599627370497.0,
                             1e300,
                             -1e300,
                             Inf,
                             -Inf};
    for (const double value : values) {
        for (const auto& [rounded, library] :
             {std::pair{RoundDown(value), std::floor(value)}, std::pair{RoundUp(value), std::ceil(value)},
              std::pair{RoundTowardZero(value), std::trunc(value)}}) {
            EXPECT_EQ(rounded, library) << value;
            EXPECT_EQ(std::signbit(rounded), std::signbit(library)) << value;
        }
    }
    EXPECT_TRUE(std::isnan(RoundDown(std::nan(""))));
    EXPECT_TRUE(std::isnan(RoundUp(std::nan(""))));
    EXPECT_TRUE(std::isnan(RoundTowardZero(std::nan(""))));
}

}  // namespace
