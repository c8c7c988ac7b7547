#pragma once
#include <string_view>

#include "kit/session/call_log.h"

// A line of start-up news in its colour on the local screen. It goes to
// standard error as well when there is no sysop terminal or standard error is
// not a terminal (a board's log), at its priority where that is the journal;
// when the call log is standard error, the log's line is that one copy.
void ShowStartupLine(std::string_view line, int color, LogPriority priority = LogPriority::Warning);
// A warning in yellow on the local screen, and in the call log.
void WarnAtStartup(std::string_view warning);
