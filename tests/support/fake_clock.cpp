#include "tests/support/fake_clock.h"

#include <ctime>

namespace {
ClockReading current;
}

void SetFakeClock(const ClockReading& reading) { current = reading; }

void SetFakeTime(double secondsSinceMidnight, int32_t dayNumber) {
    std::time_t at = static_cast<std::time_t>(dayNumber) * 86400;
    std::tm date{};
    gmtime_r(&at, &date);
    current.secondsSinceMidnight = secondsSinceMidnight;
    current.dayNumber = dayNumber;
    current.year = date.tm_year + 1900;
    current.month = date.tm_mon + 1;
    current.day = date.tm_mday;
    current.weekday = date.tm_wday;
}

ClockReading ReadClock() { return current; }
