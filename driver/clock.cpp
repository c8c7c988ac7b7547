#include "driver/clock.h"

#include <ctime>

ClockReading ReadClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    reading.secondsSinceMidnight =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
    // Day count of the local calendar date, independent of the UTC offset.
    std::tm date{};
    date.tm_year = local.tm_year;
    date.tm_mon = local.tm_mon;
    date.tm_mday = local.tm_mday;
    date.tm_hour = 12;
    reading.dayNumber = static_cast<int32_t>(timegm(&date) / 86400);
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.weekday = local.tm_wday;
    return reading;
}
