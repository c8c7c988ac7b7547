#pragma once

// Runs the sysop's command interpreter ($SHELL, or /bin/sh when SHELL is
// unset or empty) with no arguments on the door's own terminal and waits
// until the sysop leaves it. Meanwhile the door ignores SIGINT and SIGQUIT,
// so keys meant for the shell cannot end the call. False when the
// interpreter could not be started (a message then goes to standard error).
bool RunSysopShell();
