#pragma once
#include <string_view>

// Ends the program during start-up: the message in the colour given on the
// local screen (readable after the program has ended), exit code 1 so that the
// board's log shows the failure, nothing written back.
[[noreturn]] void FatalStartupMessage(std::string_view message, int color);
// For several lines in their colours: write them with ShowStartupLine, then
// end, naming the reason for the call log. A line goes to standard error as
// well when there is no sysop terminal or standard error is not a terminal
// (a board's log).
void ShowStartupLine(std::string_view line, int color);
[[noreturn]] void EndStartup(std::string_view reason);
