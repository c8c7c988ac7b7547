#pragma once
#include <string_view>

// A line of start-up news in its colour on the local screen. It goes to
// standard error as well when there is no sysop terminal or standard error is
// not a terminal (a board's log).
void ShowStartupLine(std::string_view line, int color);
