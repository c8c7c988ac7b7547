#pragma once

// The export utility; returns the program's exit status.
int RunTarvdump(int argc, char** argv);
