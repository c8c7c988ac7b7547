#pragma once
#include <string>
#include <string_view>

float MinutesLeft();
int FileExists(const std::string& name);   // -1 found, 0 not found
void PauseSeconds(float seconds);
std::string TrimBoth(std::string_view text);
std::string CutRange(std::string_view text, int from, int to);
std::string LocalKey(int& taken);          // taken: 1 when a key was read, else 0

// Minute of the call's clock: the clock minute of today plus 1440 for each
// midnight since Session.CallStartDay. MinutesLeft compares LogoffMinute with it.
double CallClockMinute();

// Whole seconds on a clock that runs on past midnight: seconds since midnight
// plus 86400 for each day. Pauses, the keyboard inactivity deadline and the
// chat credit are measured on it.
double CallClockSeconds();

// The clock as "hh:mm" (24-hour), the first five characters of the time.
std::string ClockHourMinute();
