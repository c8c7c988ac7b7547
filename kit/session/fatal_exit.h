#pragma once
#include <string_view>

// Ends the program during start-up: the message in the colour given on the
// local screen (readable after the program has ended), exit code 1 so that the
// board's log shows the failure, nothing written back.
[[noreturn]] void FatalStartupMessage(std::string_view message, int color);
// For several lines in their colours: write them with ShowStartupLine, then
// end, naming the reason for the call log.
[[noreturn]] void EndStartup(std::string_view reason);
