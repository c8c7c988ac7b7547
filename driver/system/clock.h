#pragma once
#include <cstdint>

// One reading of the local wall clock. Everything in the kit that needs the
// time or the date takes it from ReadClock(), so tests can substitute it.
struct ClockReading {
    double secondsSinceMidnight = 0;  // 0 .. 86399.999..., local time
    int32_t dayNumber = 0;            // days since 1970-01-01, local calendar
    int year = 1970;                  // four digits
    int month = 1;                    // 1..12
    int day = 1;                      // 1..31
    int weekday = 4;                  // 0 = Sunday .. 6 = Saturday
};

ClockReading ReadClock();

