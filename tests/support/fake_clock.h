#pragma once
#include "driver/system/clock.h"

// Unit tests link this clock instead of the real one and set it themselves.
void SetFakeClock(const ClockReading& reading);
// Convenience: a time of day on a given day (day 0 is Thursday 1970-01-01).
void SetFakeTime(double secondsSinceMidnight, int32_t dayNumber = 20000);
