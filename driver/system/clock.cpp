#include "driver/system/clock.h"

#include <ctime>

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar,
// counted in eras of 400 years, each starting on 1 March.
int32_t DaysSinceEpoch(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The reading for the start of one whole second of the clock.
ClockReading WholeSecond(time_t second) {
    std::tm local{};
    localtime_r(&second, &local);
    ClockReading reading;
    reading.secondsSinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.weekday = local.tm_wday;
    // Day count of the local calendar date, independent of the UTC offset.
    reading.dayNumber = DaysSinceEpoch(reading.year, reading.month, reading.day);
    return reading;
}

}  // namespace

ClockReading ReadClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The output reads the clock before every text, and the breakdown was a
    // large part of a text's cost: it is worked out once for each second.
    static time_t brokenDownSecond = -1;
    static ClockReading secondStart;
    if (now.tv_sec != brokenDownSecond) {
        secondStart = WholeSecond(now.tv_sec);
        brokenDownSecond = now.tv_sec;
    }
    ClockReading reading = secondStart;
    reading.secondsSinceMidnight += now.tv_nsec / 1e9;
    return reading;
}
