#pragma once

void TimeWarnings(float minutesLeft);
// chatStart: whole seconds since midnight when the chat began.
void CreditChatTime(double chatStart);
