/*
 * Turns the minutes left into one-time warnings, closes the door when they run out, and gives chat
 * time back. Session.LastWarning holds the last mark shown, which keeps repeated calls from
 * printing the same notice again.
 */
#include "kit/supervision/time_limit.h"

#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

namespace {

void Warn(float mark, const char* text) {
    Session.TimeCheck = "N";
    NewLines(1);
    PrintText(text, 1, 1, 12);
    Session.LastWarning = mark;
}

}  // namespace

void TimeWarnings(float minutesLeft) {
    // Equality means the mark is met only by exactly 5: a step from 6 to 4 shows nothing.
    if (Session.LastWarning != 5 && minutesLeft == 5) Warn(5, "You have 5 minutes remaining.");
    if (Session.LastWarning != 3 && minutesLeft == 3) Warn(3, "You have 3 minutes remaining.");
    if (Session.LastWarning != 1 && minutesLeft == 1) Warn(1, "You have 1 minute remaining.");
    if (Session.LastWarning != 99 && minutesLeft <= 0) {
        NewLines(2);
        Session.TimeCheck = "N";
        // Set before the door closes, so a further call finds 99 and does not start over.
        Session.LastWarning = 99;
        PrintText("Sorry, but your time is up!", 1, 1, 12);
        NoteCallEnd("time is up");
        CloseDoor();
    }
}

void CreditChatTime(double chatStart) {
    // Both ends are on the call's clock, so a chat across midnight counts.
    const double minutes = RoundDown((CallClockSeconds() - chatStart) / 60);
    // Whole minutes only: a chat of 150 seconds moves both fields by 2.
    Session.LogoffMinute += static_cast<float>(minutes);
    Session.TimeCredit += static_cast<float>(minutes);
}
