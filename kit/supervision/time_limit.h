#pragma once

void TimeWarnings(float minutesLeft);
// chatStart: when the chat began, in whole seconds on the call's clock
// (CallClockSeconds, clock_helpers.h).
void CreditChatTime(double chatStart);
