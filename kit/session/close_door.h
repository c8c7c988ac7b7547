#pragma once
#include <string_view>

// Says goodbye, writes the drop file back, lets go of the port and ends the
// program with exit code 0.
[[noreturn]] void CloseDoor();
// The caller hung up or the door was asked to end: says so on the local
// screen, with the line's failure if it failed, and closes the door.
[[noreturn]] void CarrierLostExit();
// Why the call ends, told just before CloseDoor by whatever ends it, for the
// call log; the first reason told holds. None: the caller quit.
void NoteCallEnd(std::string_view reason);
