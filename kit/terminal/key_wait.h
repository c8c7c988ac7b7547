#pragma once
#include "kit/terminal/input_call.h"

// One turn of InputLine's wait loop, up to the key it read.
enum class WaitTurn {
    KeyRead,    // key holds a key for the line
    Again,      // something was done (a sysop key, a chat step): turn again at once
    Idle,       // nothing happened: wait for activity or the next second
    ChatEnded,  // the sysop ended a chat
};
WaitTurn WaitLoopTurn(InputCall& call, TypedKey& key);

// Sleeps until a key, a caller's byte, a lost carrier or the next whole
// second of the clock, whichever comes first.
void WaitForNextSecond();

bool KeyboardDeadlineReached(double deadline);

// Waits so many whole seconds of the call's clock; a lost carrier (or an end
// request) ends the door meanwhile.
void PauseSeconds(float seconds);
