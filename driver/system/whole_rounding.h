#pragma once
#include <climits>
#include <cstdint>
#include <limits>

// Rounding to whole numbers in plain arithmetic: every rounding of the door
// and its kit goes through here, so neither program needs the maths library,
// whatever the code is optimised for. Each keeps the result of the library's rounding for every
// value, the sign of a zero included.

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

// The whole number at or below the value; values already whole (large ones,
// infinities, either zero) and NaN come back as they are.
inline double RoundDown(double value) {
    if (!(value > -whole_rounding::AllWhole && value < whole_rounding::AllWhole)) return value;
    const auto whole = static_cast<double>(static_cast<int64_t>(value));
    if (whole == value) return value;
    return whole < value ? whole : whole - 1;
}

// The whole number at or above the value; values already whole and NaN come
// back as they are, and one between -1 and 0 gives -0.
inline double RoundUp(double value) {
    if (!(value > -whole_rounding::AllWhole && value < whole_rounding::AllWhole)) return value;
    const auto whole = static_cast<double>(static_cast<int64_t>(value));
    if (whole == value) return value;
    if (whole < value) return whole + 1;
    return whole == 0 ? -0.0 : whole;
}

// The whole part, the fraction dropped.
inline double RoundTowardZero(double value) { return value < 0 ? RoundUp(value) : RoundDown(value); }

// A poll time-out for a wait of so many seconds: whole milliseconds, rounded
// up so that the wait never ends early; 0 when no time is left, and at most
// the longest poll takes.
inline int WaitMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    const double milliseconds = RoundUp(seconds * 1000);
    return milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}
