#pragma once
#include <string>

// The call's clock: the minutes left, pauses and the time of day.

float MinutesLeft();
void PauseSeconds(float seconds);

// Minute of the call's clock: the clock minute of today plus 1440 for each
// midnight since Session.CallStartDay. MinutesLeft compares LogoffMinute with it.
double CallClockMinute();

// Whole seconds on a clock that runs on past midnight: seconds since midnight
// plus 86400 for each day. Pauses, the keyboard inactivity deadline and the
// chat credit are measured on it.
double CallClockSeconds();

// The clock as "hh:mm" (24-hour), the first five characters of the time.
std::string ClockHourMinute();
