#include "tests/support/fake_clock.h"

#include <ctime>
#include <mutex>

namespace {
// A test may move the clock from a second thread while the code under test
// waits on it.
std::mutex guard;
ClockReading current;
}

void SetFakeClock(const ClockReading& reading) {
    std::lock_guard lock(guard);
    current = reading;
}

void SetFakeTime(double secondsSinceMidnight, int32_t dayNumber) {
    std::time_t at = static_cast<std::time_t>(dayNumber) * 86400;
    std::tm date{};
    gmtime_r(&at, &date);
    ClockReading reading;
    reading.secondsSinceMidnight = secondsSinceMidnight;
    reading.dayNumber = dayNumber;
    reading.year = date.tm_year + 1900;
    reading.month = date.tm_mon + 1;
    reading.day = date.tm_mday;
    reading.weekday = date.tm_wday;
    SetFakeClock(reading);
}

ClockReading ReadClock() {
    std::lock_guard lock(guard);
    return current;
}
