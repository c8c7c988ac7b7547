#pragma once

// tarvell --check [DIR] [--private] [LOG=path|-|OFF]: checks whether the
// boards of the list in DIR (default: the current directory) still answer at
// their internet addresses (door/board_probe.h), at most 16 at a time, and
// stores each one's results in the list's address file. It prints one line
// per board and a summary on standard output and logs the summary in the
// call log (LOG= as for the door; default tarvell.log in DIR). Returns the
// exit status: 0 when the check ran, whatever the boards did; 1 when it could
// not (a wrong argument, a list it cannot read, results it cannot store).
int RunCheckCommand(int argc, char** argv);
