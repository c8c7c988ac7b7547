#pragma once
#include <string>
#include <string_view>

// The sysop's terminal: shows the console's cell array and is the local
// keyboard. LocalTerminalStart takes it over at start-up when standard output
// is a terminal and LocalTerminalDisable() was not called first; otherwise the
// console is headless (cells kept, nothing drawn, no keys). Nothing here
// waits for the terminal: while it takes no output, frames are skipped and
// the screen catches up once it does (screen_sink.h). The terminal is put
// back as it was on every way out of the program.

// Called before LocalTerminalStart when the sysop's terminal must not be used
// (the caller's line is standard input and output).
void LocalTerminalDisable();
// Shows the console from here on: on the sysop's terminal when there is one,
// and to those who watch the node in any case. Once per program.
void LocalTerminalStart();
bool LocalTerminalPresent();

// Repaints changed cells now (painting is otherwise paced).
void LocalTerminalFlush();

// Next decoded key without waiting: "" when none; one character for an
// ordinary key; two characters, "\0" and the PC scan code, for an extended key.
std::string LocalTerminalReadKey();

// The local bell.
void LocalBell();

// Sleeps until a local key may be waiting, SignalWakeup() was called, the
// caller's line brought bytes (taken into the driver's ring) or hung up, or
// maxSeconds have passed; paints the screen first.
void WaitForActivity(double maxSeconds);

// Around the sysop's shell: the terminal in its normal mode on the normal
// screen, then raw again on the alternate screen with everything repainted.
void LocalTerminalSuspend();
void LocalTerminalResume();

// Before a fatal start-up message ends the program: the messages stay
// readable on the sysop's terminal after the program has ended.
void LocalTerminalKeepScreenOnExit();
// A line (code page 437) shown on the sysop's terminal once the program has
// given it back, after anything kept above: the reason a call ended.
void LocalTerminalShowAfterExit(std::string_view line);
