#include "kit/session/startup_line.h"

#include <unistd.h>

#include <string>

#include "driver/console.h"
#include "driver/local_terminal.h"
#include "kit/session/session_state.h"

namespace {
constexpr int WarningColor = 14;
}

void ShowStartupLine(std::string_view line, int color, LogPriority priority) {
    const int window = Session.LocalWindow == 2 ? 2 : 1;
    WindowSetAttribute(window, ColorAttribute(color, 0));
    std::string text(line);
    text += "\r\n";
    WindowWrite(window, text);
    // Without the sysop's terminal the console draws nowhere; and a board that
    // sends standard error to its log wants the message there too, once.
    if (CallLogOnStandardError()) LogEvent(line, priority);
    else if (!LocalTerminalPresent() || !isatty(STDERR_FILENO)) WriteStandardErrorLine(line, priority);
}

void WarnAtStartup(std::string_view warning) {
    ShowStartupLine(warning, WarningColor, LogPriority::Warning);
    if (!CallLogOnStandardError()) LogEvent(warning, LogPriority::Warning);
}
