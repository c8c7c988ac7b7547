#pragma once
#include <string>

#include "driver/system/clock.h"

// The call's clock: the minutes left and the time of day. The forms
// that take a reading let one reading of the clock serve a whole text.

float MinutesLeft();
float MinutesLeft(const ClockReading& now);

// Minute of the call's clock: the clock minute of today plus 1440 for each
// midnight since Session.CallStartDay. MinutesLeft compares LogoffMinute with it.
double CallClockMinute();
double CallClockMinute(const ClockReading& now);

// Whole seconds on a clock that runs on past midnight: seconds since midnight
// plus 86400 for each day. Pauses, the keyboard inactivity deadline and the
// chat credit are measured on it.
double CallClockSeconds();

// The clock as "hh:mm" (24-hour), the first five characters of the time.
std::string ClockHourMinute();
std::string ClockHourMinute(const ClockReading& now);
