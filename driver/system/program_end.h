#pragma once
#include <string>

// Every way out of the program gives back what the program took: the sysop's
// terminal settings and the caller's line settings. Restorers run once, in
// reverse order of registration, at normal exit (exit, return from main) and
// on SIGINT, SIGQUIT, SIGTERM or SIGHUP before the program dies. They must be
// async-signal-safe (tcsetattr, write, close, ioctl).
void AtProgramEnd(void (*restore)());

// Runs the restorers now (they run only once in all).
void RunProgramEndRestorers();

// Once the door is in its call, SIGINT, SIGQUIT, SIGTERM and SIGHUP no longer
// kill it: they are a request to end the call, seen by the carrier check as a
// lost carrier (closing text and write-back as for a hang-up).
void AcceptEndRequests();
bool EndRequested();
// The signal that asked for the end, 0 when none did; its name ("SIGTERM").
int EndRequestSignal();
std::string SignalName(int signalNumber);

// The program's way to catch a signal: the handler, with interrupted calls
// restarted.
void InstallHandler(int signalNumber, void (*handler)(int));
