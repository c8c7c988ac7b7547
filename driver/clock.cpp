#include "driver/clock.h"

#include <ctime>

namespace {

// The calendar part of a reading for one whole second of the clock.
ClockReading Breakdown(time_t second) {
    std::tm local{};
    localtime_r(&second, &local);
    ClockReading reading;
    reading.secondsSinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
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

// The coarse clock costs a fraction of the precise one and lags it by at
// most a tick or two; near the turn of a second, where waits end and whole
// seconds are compared, the precise clock is read instead.
timespec Now() {
    static const long coarseLag = [] {
        timespec resolution{};
        if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0 || resolution.tv_sec != 0) return 1'000'000'000L;
        return 2 * resolution.tv_nsec;
    }();
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && now.tv_nsec + coarseLag < 1'000'000'000L) return now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

ClockReading ReadClock() {
    // The output path reads the clock for every text; the local-time
    // breakdown is worked out again only when the second changes, so a jump
    // of the clock (a changed time, a time zone's shift) shows at once, and
    // nothing is worked out again while the clock has not moved.
    thread_local bool known = false;
    thread_local time_t cachedSecond = 0;
    thread_local long cachedNanos = -1;
    thread_local ClockReading cached, reading;
    const timespec now = Now();
    if (known && now.tv_sec == cachedSecond && now.tv_nsec == cachedNanos) return reading;
    if (!known || now.tv_sec != cachedSecond) {
        cached = Breakdown(now.tv_sec);
        cachedSecond = now.tv_sec;
        known = true;
    }
    cachedNanos = now.tv_nsec;
    reading = cached;
    reading.secondsSinceMidnight += now.tv_nsec / 1e9;
    return reading;
}
