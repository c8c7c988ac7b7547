#pragma once

// "tarvell --import FILE [DIR]": adds the boards of a shared list (a
// tarvell.json from this or another board, or a syncterm.lst) to the list
// in DIR (default: the current directory), skipping those it already
// holds. Runs outside any call: prints what it added and skipped, logs a
// line in DIR's tarvell.log, and returns the exit status (0 done, 1 nothing
// could be added: a refused file, a list that cannot be written).
int RunImportCommand(int argc, char** argv);
