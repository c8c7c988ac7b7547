#include "kit/terminal/key_wait.h"

#include <poll.h>

#include <algorithm>

#include "driver/local_terminal/local_terminal.h"
#include "driver/system/clock.h"
#include "driver/system/wakeup.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/close_door.h"
#include "kit/session/local_key.h"
#include "kit/session/session_state.h"
#include "kit/supervision/chat.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_limit.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/output.h"

namespace {

constexpr char Escape = 27;
constexpr char F10ScanCode = 68;
constexpr int WrapColumn = 79;

// Function keys come as a zero byte and a scan code, so F10 is 0 followed by 68.
bool IsExtended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

void CheckTime() {
    Session.MinutesLeftNow = MinutesLeft();
    if (Session.MinutesLeftNow < 7) TimeWarnings(Session.MinutesLeftNow);
}

void CheckKeyboardTime(const InputCall& call) {
    if (!KeyboardDeadlineReached(call.deadline)) return;
    PrintText("Sorry, but your keyboard time has expired!", 1, 1, 12);
    NoteCallEnd("keyboard idle too long");
    CloseDoor();
}

void KeepStatusLineCurrent(InputCall& call) {
    std::string clock = ClockHourMinute();
    // Redraws when the minute or the time left has changed, not on every turn.
    if (clock == call.lastClock && Session.MinutesLeftNow == call.lastMinutes) return;
    call.lastClock = std::move(clock);
    call.lastMinutes = Session.MinutesLeftNow;
    ShowStatusLine();
}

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

bool KeyboardDeadlineReached(double deadline) { return CallClockSeconds() >= deadline; }

WaitTurn WaitLoopTurn(InputCall& call, TypedKey& key) {
    CheckTime();
    CheckKeyboardTime(call);
    if (call.chatting && LocalCursorColumn() == WrapColumn) {
        ChatWordWrap();
        return WaitTurn::Again;
    }
    KeepStatusLineCurrent(call);

    int taken = 0;
    key.text = LocalKey(taken);
    key.bySysop = taken == 1;
    if (IsExtended(key.text)) {
        if (key.text[1] == F10ScanCode && !call.chatting) StartChat(call);
        else SysopKey(key.text, call.deadline);
        return WaitTurn::Again;
    }
    // Tested before the caller's key is fetched, so an ESC from the caller can't end the chat.
    if (key.bySysop && call.chatting && key.text[0] == Escape) {
        EndChat(call);
        return WaitTurn::ChatEnded;
    }
    // Also in a local session: an end request is seen here as a lost carrier.
    if (ModemStatus() == 0) CarrierLostExit();
    // The sysop's key goes first; the caller's stays queued for a later turn.
    if (!key.bySysop && RemoteKeyCount() > 0) GetRemoteKey(key.text);
    return key.text.empty() ? WaitTurn::Idle : WaitTurn::KeyRead;
}

void WaitForNextSecond() {
    const ClockReading now = ReadClock();
    const double seconds = now.secondsSinceMidnight + 86400.0 * now.dayNumber;
    // A hair past the second, so the clock is sure to have reached it; or
    // sooner, when the caller's ESC is to be decided on.
    double wait = RoundDown(seconds) + 1 - seconds + 0.002;
    const double escapeDecided = RemoteKeysDecidedIn();
    if (escapeDecided >= 0) wait = std::min(wait, escapeDecided + 0.002);
    WaitForActivity(wait);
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
