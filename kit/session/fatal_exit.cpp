#include "kit/session/fatal_exit.h"

#include <cstdlib>
#include <string>

#include "driver/local_terminal.h"
#include "kit/session/call_log.h"
#include "kit/session/startup_line.h"

void EndStartup(std::string_view reason) {
    LogEvent("start-up failed: " + std::string(reason));
    LocalTerminalKeepScreenOnExit();
    std::exit(1);
}

void FatalStartupMessage(std::string_view message, int color) {
    ShowStartupLine(message, color);
    EndStartup(message);
}
