/*
 * The program's entry, kept apart so that tests can call RunTarvdump themselves.
 */
#include "export/tarvdump.h"

int main(int argc, char** argv) { return RunTarvdump(argc, argv); }
