// The console's window operations and the control characters of WindowWrite.
#include <algorithm>

#include "driver/console/console.h"
#include "driver/console/console_window.h"
#include "driver/console/screen_image.h"
#include "driver/console/video_memory.h"

namespace {

constexpr int16_t Success = 0;
constexpr int16_t BadWindowNumber = -1;
constexpr int16_t BadPage = -10;
constexpr int16_t WindowUndefined = -11;

// Both start undefined, so every operation that goes through DefinedWindow refuses them until
// WindowDefine has run.
ConsoleWindow windows[2];

// The window to operate on, or the result code that refuses the operation.
ConsoleWindow* DefinedWindow(int number, int16_t& refusal) {
    ConsoleWindow* window = FindConsoleWindow(number);
    // The refusal is written only on failure, which is why callers start it as Success and read it
    // only after a nullptr.
    if (window == nullptr) {
        refusal = BadWindowNumber;
    } else if (!window->defined) {
        refusal = WindowUndefined;
        window = nullptr;
    }
    return window;
}

// Tab stops are counted from the screen's column 0, not from the window's left edge. With width 8,
// column 10 goes to (10 / 8 + 1) * 8 = 16; in a window whose right is 79, column 75 would give 80,
// so the cursor goes to the left edge one line down. The width divides, so it must not be 0.
void Tab(ConsoleWindow& window) {
    const int next = (window.cursorColumn / window.tabWidth + 1) * window.tabWidth;
    if (next > window.right) {
        window.cursorColumn = window.left;
        LineFeed(window);
    } else {
        window.cursorColumn = next;
    }
}

// Control characters are acted on before the mode is looked at, so the ANSI interpreter never gets
// them, even in the middle of a sequence. ESC is not among them: it reaches the interpreter in
// ANSI mode and is stored as a character otherwise.
void WriteByte(ConsoleWindow& window, uint8_t byte) {
    switch (byte) {
        case '\r': window.cursorColumn = window.left; break;
        case '\n': LineFeed(window); break;
        case '\b':
            if (window.cursorColumn > window.left) --window.cursorColumn;
            break;
        case '\a': RingConsoleBell(); break;
        case '\t': Tab(window); break;
        case '\f': ClearWindow(window); break;
        default:
            if (window.ansiMode) {
                AnsiCharacter(window, byte);
            } else {
                StoreCharacter(window, byte);
            }
            break;
    }
}

// The operation's effect is on the screen now: the terminal may paint it.
int16_t Shown(const ConsoleWindow& window) {
    // The cursor is placed before the notice goes out, so a view that paints at once finds it
    // where it belongs.
    PlaceHardwareCursor(window);
    NotifyConsoleChanged();
    return Success;
}

}  // namespace

ConsoleWindow* FindConsoleWindow(int number) {
    if (number != 1 && number != 2) return nullptr;
    return &windows[number - 1];
}

int16_t WindowDefine(int number, int page, int topRow, int leftColumn, int bottomRow, int rightColumn) {
    ConsoleWindow* window = FindConsoleWindow(number);
    if (window == nullptr) return BadWindowNumber;
    if (page < 0 || page > 3) return BadPage;
    // The rectangle is kept on the screen whatever the arguments, so that no
    // drawing can reach outside video memory.
    window->page = page;
    // Arguments count from 1, the fields from 0. Top and left come first because they are the
    // lower limits for bottom and right: topRow 5 with bottomRow 3 gives top 4 and bottom 4, a
    // window one row high.
    window->top = std::clamp(topRow - 1, 0, ScreenRows - 1);
    window->left = std::clamp(leftColumn - 1, 0, ScreenColumns - 1);
    window->bottom = std::clamp(bottomRow - 1, window->top, ScreenRows - 1);
    window->right = std::clamp(rightColumn - 1, window->left, ScreenColumns - 1);
    window->columns = ScreenColumns;
    window->defined = true;
    window->cursorRow = window->top;
    window->cursorColumn = window->left;
    return Shown(*window);
}

int16_t WindowAnsiMode(int number) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    window->ansiMode = true;
    ResetAnsiState(*window);
    // This is the screen's top left corner, which may lie outside the window.
    window->savedRow = 0;
    window->savedColumn = 0;
    return Success;
}

int16_t WindowWrite(int number, std::string_view text) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    if (text.empty()) return Success;
    for (size_t at = 0; at < text.size();) {
        // Most of a text is plain characters on one row: they go in together.
        const size_t stored = StoreRowRun(*window, text.substr(at));
        // Each turn takes at least one byte, so the loop ends. "AB\r\nC" with room on the row goes
        // as a run of two, two single control characters, then a run of one.
        if (stored > 0) at += stored;
        else WriteByte(*window, static_cast<uint8_t>(text[at++]));
    }
    return Shown(*window);
}

int16_t WindowLocate(int number, int row, int column) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    // The position is counted from the screen's corner, not the window's; one outside the
    // rectangle is pulled back into it.
    window->cursorRow = row - 1;
    window->cursorColumn = column - 1;
    LimitCursor(*window);
    return Shown(*window);
}

int16_t WindowGetCursor(int number, int& row, int& column) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    row = window->cursorRow + 1;
    column = window->cursorColumn + 1;
    return Success;
}

int16_t WindowClear(int number) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    ClearWindow(*window);
    return Shown(*window);
}

int16_t WindowSetAttribute(int number, int attribute) {
    int16_t refusal = Success;
    ConsoleWindow* window = DefinedWindow(number, refusal);
    if (window == nullptr) return refusal;
    // Only characters stored from now on take the attribute, so there is nothing to show yet.
    window->attribute = static_cast<uint8_t>(attribute & 0xFF);
    return Success;
}

int ColorAttribute(int foreground, int background) {
    // Foregrounds from 16 up ask for the attribute's top bit, which the painter sends as blinking.
    // Foreground 20 on background 1 becomes 4 on 9, giving 9 * 16 + 4 = 148.
    if (foreground > 15) {
        foreground -= 16;
        background += 8;
    }
    return background * 16 + foreground;
}

ScreenImage ShownScreenImage() {
    // The status line's window stays on the terminal's bottom rows.
    const ConsoleWindow* status = FindConsoleWindow(2);
    // A status window on another page is not part of the picture, so it reserves no rows.
    const int statusTop = status->defined && status->page == 0 ? status->top : ScreenRows;
    const HardwareCursor cursor = LocalHardwareCursor();
    return ScreenImage{VideoPage(0), cursor.row, cursor.column, cursor.visible, statusTop};
}
