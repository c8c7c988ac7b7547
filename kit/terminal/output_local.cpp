// The local-only output operations: the sysop's screen, never the caller's.
#include <algorithm>
#include <string>

#include "driver/console/console.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

void WriteLocal(std::string_view text, int lineEnd) {
    if (lineEnd != 1) {
        WindowWrite(Session.LocalWindow, text);
        return;
    }
    std::string line(text);
    line += "\r\n";
    WindowWrite(Session.LocalWindow, line);
}

void LocateLocal(int row, int column) { WindowLocate(Session.LocalWindow, row, column); }

void SetLocalColor(int foreground, int background) {
    WindowSetAttribute(Session.LocalWindow, ColorAttribute(foreground, background) & 0xFF);
}

int LocalCursorColumn() {
    int row = 1, column = 1;
    WindowGetCursor(Session.LocalWindow, row, column);
    return column;
}

void TabLocal(int column) {
    const int blanks = std::max(0, column - LocalCursorColumn());
    if (blanks > 0) WriteLocal(std::string(static_cast<size_t>(blanks), ' '), 0);
}
