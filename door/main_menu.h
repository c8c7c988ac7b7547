#pragma once

// Runs the main menu until the caller quits (the call ends there) or a
// deletion has replaced the data file, which must then be opened again.
void RunMainMenu();
