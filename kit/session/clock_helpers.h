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
