#pragma once

// Runs the sysop's command interpreter ($SHELL, or /bin/sh when SHELL is
// unset or empty) with no arguments on the door's own terminal and waits
// until the sysop leaves it. The shell gets a process group of its own in
// the terminal's foreground, so that keys typed into it (Ctrl-C) signal the
// shell and not the door. False when the interpreter could not be started
// (a message then goes to standard error).
//
// callEnding, when given, is asked each time the door is woken meanwhile
// (wakeup.h: a signal asking for the end, the caller hanging up); once it
// says the call must end, the shell is hung up on as a terminal would be
// (SIGHUP to its process group), killed if it is still there
// ShellHangUpPatience seconds later, and the call goes on to its end.
constexpr int ShellHangUpPatience = 5;
bool RunSysopShell(bool (*callEnding)() = nullptr);
