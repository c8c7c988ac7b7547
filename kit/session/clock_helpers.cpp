#include "kit/session/clock_helpers.h"

#include "driver/system/clock.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"

double CallClockMinute() { return CallClockMinute(ReadClock()); }

double CallClockMinute(const ClockReading& now) {
    return RoundDown(now.secondsSinceMidnight / 60) +
           1440.0 * (static_cast<double>(now.dayNumber) - Session.CallStartDay);
}

double CallClockSeconds() {
    const ClockReading now = ReadClock();
    return RoundDown(now.secondsSinceMidnight) + 86400.0 * now.dayNumber;
}

float MinutesLeft() { return MinutesLeft(ReadClock()); }

float MinutesLeft(const ClockReading& now) {
    // Counting the minutes from the day the call started keeps the limit
    // across midnight, and a limit that ran out while the door was busy gives
    // 0 or less rather than wrapping to the next day.
    return static_cast<float>(Session.LogoffMinute - CallClockMinute(now));
}

std::string ClockHourMinute() { return ClockHourMinute(ReadClock()); }

std::string ClockHourMinute(const ClockReading& now) {
    const int minuteOfDay = static_cast<int>(now.secondsSinceMidnight / 60);
    return ZeroPadded(minuteOfDay / 60 % 24, 2) + ':' + ZeroPadded(minuteOfDay % 60, 2);
}
