#include "kit/session/fatal_exit.h"

#include <cstdlib>
#include <string>

#include "driver/local_terminal/local_terminal.h"
#include "kit/session/call_log.h"
#include "kit/session/startup_line.h"

void EndStartup(std::string_view reason) {
    // On standard error the message itself was the log's line (ShowStartupLine).
    if (!CallLogOnStandardError()) LogEvent("start-up failed: " + std::string(reason), LogPriority::Error);
    LocalTerminalKeepScreenOnExit();
    HoldStartupLinesForCaller();
    std::exit(1);
}

void FatalStartupMessage(std::string_view message, int color) {
    ShowStartupLine(message, color, LogPriority::Error);
    EndStartup(message);
}
