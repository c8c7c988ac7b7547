#include "kit/session/clock_helpers.h"

#include <poll.h>

#include <algorithm>

#include "driver/clock.h"
#include "driver/local_terminal.h"
#include "driver/wakeup.h"
#include "driver/whole_rounding.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "kit/terminal/comm_port.h"

double CallClockMinute() { return CallClockMinute(ReadClock()); }

double CallClockMinute(const ClockReading& now) {
    return RoundDown(now.secondsSinceMidnight / 60) +
           1440.0 * (static_cast<double>(now.dayNumber) - Session.CallStartDay);
}

double CallClockSeconds() {
    const ClockReading now = ReadClock();
    return RoundDown(now.secondsSinceMidnight) + 86400.0 * now.dayNumber;
}

namespace {

// Sleeps until the line has news (a lost carrier, an end request, bytes from
// the caller) or the time is over, with the sysop's screen painted first. The
// keyboard is not watched: a key typed during a pause waits for the next
// input, and watching it would turn the pause into a busy loop.
void SleepUnlessTheLineWakes(double seconds) {
    LocalTerminalFlush();
    pollfd wakeup{WakeupFd(), POLLIN, 0};  // a descriptor of -1 only sleeps
    if (poll(&wakeup, 1, WaitMilliseconds(seconds)) > 0 && (wakeup.revents & POLLIN)) DrainWakeup();
}

}  // namespace

float MinutesLeft() { return MinutesLeft(ReadClock()); }

float MinutesLeft(const ClockReading& now) {
    // Counting the minutes from the day the call started keeps the limit
    // across midnight, and a limit that ran out while the door was busy gives
    // 0 or less rather than wrapping to the next day.
    return static_cast<float>(Session.LogoffMinute - CallClockMinute(now));
}

void PauseSeconds(float seconds) {
    // On the call's clock, which runs on past midnight, the pause needs no
    // special case for the day's end.
    const double end = CallClockSeconds() + seconds;
    for (;;) {
        if (ModemStatus() == 0) CarrierLostExit();
        const ClockReading now = ReadClock();
        const double continuous = now.secondsSinceMidnight + 86400.0 * now.dayNumber;
        if (RoundDown(continuous) >= end) return;
        // Everything here is compared in whole seconds: sleep to the next one
        // unless the line has something to say first.
        SleepUnlessTheLineWakes(RoundDown(continuous) + 1 - continuous);
    }
}

std::string ClockHourMinute() { return ClockHourMinute(ReadClock()); }

std::string ClockHourMinute(const ClockReading& now) {
    const int minuteOfDay = static_cast<int>(now.secondsSinceMidnight / 60);
    return ZeroPadded(minuteOfDay / 60 % 24, 2) + ':' + ZeroPadded(minuteOfDay % 60, 2);
}
