#pragma once

void TimeWarnings(float minutesLeft);
// Whether TimeWarnings would print anything for these minutes.
bool TimeWarningDue(float minutesLeft);
// chatStart: when the chat began, in whole seconds on the call's clock
// (CallClockSeconds, clock_helpers.h).
void CreditChatTime(double chatStart);
