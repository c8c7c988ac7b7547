#pragma once

// The listing door: kit start-up, then the main menu until the caller quits.
[[noreturn]] void DoorMain(int argc, char** argv);
