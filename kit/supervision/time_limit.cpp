#include "kit/supervision/time_limit.h"

#include <cmath>

#include "kit/session/clock_helpers.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

namespace {

// The marks a caller is warned at, each once.
struct Mark {
    float minutes;
    const char* text;
};
constexpr Mark Marks[] = {{5, "You have 5 minutes remaining."},
                          {3, "You have 3 minutes remaining."},
                          {1, "You have 1 minute remaining."}};
constexpr float TimeUpMark = 99;

bool Reached(const Mark& mark, float minutesLeft) {
    return minutesLeft == mark.minutes && Session.LastWarning != mark.minutes;
}

bool TimeUp(float minutesLeft) { return minutesLeft <= 0 && Session.LastWarning != TimeUpMark; }

void Warn(const Mark& mark) {
    Session.TimeCheck = "N";
    NewLines(1);
    PrintText(mark.text, 1, 1, 12);
    Session.LastWarning = mark.minutes;
}

}  // namespace

bool TimeWarningDue(float minutesLeft) {
    for (const Mark& mark : Marks)
        if (Reached(mark, minutesLeft)) return true;
    return TimeUp(minutesLeft);
}

void TimeWarnings(float minutesLeft) {
    for (const Mark& mark : Marks)
        if (Reached(mark, minutesLeft)) Warn(mark);
    if (TimeUp(minutesLeft)) {
        NewLines(2);
        Session.TimeCheck = "N";
        Session.LastWarning = TimeUpMark;
        PrintText("Sorry, but your time is up!", 1, 1, 12);
        CloseDoor();
    }
}

void CreditChatTime(double chatStart) {
    // Both ends are on the call's clock, so a chat across midnight counts.
    const double minutes = std::floor((CallClockSeconds() - chatStart) / 60);
    Session.LogoffMinute += static_cast<float>(minutes);
    Session.TimeCredit += static_cast<float>(minutes);
}
