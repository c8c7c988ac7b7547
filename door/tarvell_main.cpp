/*
 * Passes the command line to DoorMain, which does not return.
 */
#include "door/main_program.h"

int main(int argc, char** argv) { DoorMain(argc, argv); }
