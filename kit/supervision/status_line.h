#pragma once
#include "driver/system/clock.h"

// Draws the sysop's status line when one of its inputs changed since the
// last drawing, or its cells did. A caller that has just read the clock
// hands its reading on.
void ShowStatusLine();
void ShowStatusLine(const ClockReading& now);
