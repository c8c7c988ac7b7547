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

// The caller's line named by "LINE=" gets the start-up lines too, when it is
// standard output ("STDIO") or an inherited descriptor ("FD:n") and not the
// standard error they already go to. A device is not opened for them.
void ShowStartupLinesOnLine(const std::string& lineSpec);
// Before a failed start-up ends: 3 seconds for the caller to read the lines,
// as the closing text gets, when they went to the caller's line; a board
// redraws its own screen at once when the door has ended.
void HoldStartupLinesForCaller();
