#pragma once
#include <cstdint>
#include <limits>

// Rounding to whole numbers in plain arithmetic: the door needs no more of
// the maths library than this, and so does not load it. Both keep the
// results of the library's rounding for every value they are given here.

namespace whole_rounding {

// Doubles of this size and more hold whole numbers only.
constexpr double AllWhole = 4503599627370496.0;  // 2^52

}  // namespace whole_rounding

// The nearest whole number, a half going to the even one; values already
// whole (large ones, infinities) and NaN come back as they are.
inline double RoundHalfToEven(double value) {
    if (!(value > -whole_rounding::AllWhole && value < whole_rounding::AllWhole)) return value;
    const auto truncated = static_cast<int64_t>(value);
    const double fraction = value - static_cast<double>(truncated);  // exact
    const bool odd = truncated % 2 != 0;
    int64_t rounded = truncated;
    if (fraction > 0.5 || (fraction == 0.5 && odd)) ++rounded;
    if (fraction < -0.5 || (fraction == -0.5 && odd)) --rounded;
    return static_cast<double>(rounded);
}

// The nearest whole number, a half going away from zero; beyond the range
// of long (and NaN) the nearest end of it.
inline long RoundHalfAwayFromZero(double value) {
    constexpr double Edge = 9223372036854775807.0;  // 2^63, as a double
    if (!(value > -Edge)) return std::numeric_limits<long>::min();
    if (!(value < Edge)) return std::numeric_limits<long>::max();
    if (value <= -whole_rounding::AllWhole || value >= whole_rounding::AllWhole) return static_cast<long>(value);
    const auto truncated = static_cast<long>(value);
    const double fraction = value - static_cast<double>(truncated);  // exact
    if (fraction >= 0.5) return truncated + 1;
    if (fraction <= -0.5) return truncated - 1;
    return truncated;
}
