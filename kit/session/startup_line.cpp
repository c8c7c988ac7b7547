#include "kit/session/startup_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/console.h"
#include "driver/local_terminal.h"
#include "kit/session/session_state.h"

void ShowStartupLine(std::string_view line, int color) {
    const int window = Session.LocalWindow == 2 ? 2 : 1;
    WindowSetAttribute(window, ColorAttribute(color, 0));
    std::string text(line);
    text += "\r\n";
    WindowWrite(window, text);
    // Without the sysop's terminal the console draws nowhere; and a board that
    // sends standard error to its log wants the message there too.
    if (!LocalTerminalPresent() || !isatty(STDERR_FILENO))
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
