#include <algorithm>
#include <cstring>

#include "driver/cell_runs.h"
#include "driver/console_window.h"
#include "driver/local_terminal.h"
#include "driver/video_memory.h"

namespace {

constexpr int ScreenColumnsMax = 80;

uint8_t* Cell(const ConsoleWindow& window, int row, int column) {
    return DrawingPage(window.page) + 2 * (row * window.columns + column);
}

void ScrollUp(ConsoleWindow& window) {
    const int width = window.right - window.left + 1;
    // Full rows lie back to back in the page: the window moves in one piece.
    if (width == window.columns && window.bottom > window.top) {
        // From the top of the shown page, the page itself moves.
        if (window.page == 0 && window.top == 0) {
            ScrollShownPageUp(window.bottom);
        } else {
            std::memmove(Cell(window, window.top, 0), Cell(window, window.top + 1, 0),
                         2 * static_cast<size_t>(width) * (window.bottom - window.top));
        }
        BlankCells(window, window.bottom, window.left, window.right);
        return;
    }
    for (int row = window.top; row < window.bottom; ++row) {
        std::memmove(Cell(window, row, window.left), Cell(window, row + 1, window.left), 2 * width);
    }
    BlankCells(window, window.bottom, window.left, window.right);
}

void NextLine(ConsoleWindow& window) {
    window.cursorColumn = window.left;
    LineFeed(window);
}

// Moves the word being written at the right edge to the start of the next
// line; false when the line holds no blank to break at.
bool WrapWord(ConsoleWindow& window) {
    int blank = window.right;
    while (blank >= window.left && Cell(window, window.cursorRow, blank)[0] != ' ') --blank;
    if (blank < window.left) return false;
    // At least one, since StoreCharacter calls this only after a non-blank, and at most right -
    // left, so the cursor ends inside the window. With "hello worl" in columns 0 to 9 the blank is
    // at 5: four letters move and the cursor goes to column 4.
    const int count = window.right - blank;
    uint8_t word[2 * ScreenColumnsMax];
    // Saved and blanked before NextLine, which may scroll this row away.
    std::memcpy(word, Cell(window, window.cursorRow, blank + 1), 2 * count);
    BlankCells(window, window.cursorRow, blank + 1, window.right);
    NextLine(window);
    std::memcpy(Cell(window, window.cursorRow, window.left), word, 2 * count);
    window.cursorColumn = window.left + count;
    return true;
}

// The leading plain characters of bytes (no control character, no escape in
// ANSI mode, none inside an ANSI sequence) that fit on the cursor's row
// before its last column, stored as StoreCharacter would one by one; returns
// how many it took.
size_t StorePlainRun(ConsoleWindow& window, const uint8_t* bytes, size_t count) {
    if (window.ansiMode && window.ansiState != AnsiState::None) return 0;
    // The last column is left to StoreCharacter, which wraps.
    const size_t room = window.cursorColumn < window.right ? static_cast<size_t>(window.right - window.cursorColumn) : 0;
    const size_t limit = std::min(count, room);
    const size_t taken = PlainLength(bytes, limit);
    StoreCells(Cell(window, window.cursorRow, window.cursorColumn), bytes, taken, window.attribute);
    window.cursorColumn += static_cast<int>(taken);
    return taken;
}

void Tab(ConsoleWindow& window) {
    const int next = (window.cursorColumn / window.tabWidth + 1) * window.tabWidth;
    if (next > window.right) {
        window.cursorColumn = window.left;
        LineFeed(window);
    } else {
        window.cursorColumn = next;
    }
}

void WriteByte(ConsoleWindow& window, uint8_t byte) {
    switch (byte) {
        case '\r': window.cursorColumn = window.left; break;
        case '\n': LineFeed(window); break;
        case '\b':
            if (window.cursorColumn > window.left) --window.cursorColumn;
            break;
        case '\a': LocalBell(); break;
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

}  // namespace

void BlankCells(ConsoleWindow& window, int row, int fromColumn, int toColumn) {
    FillCells(Cell(window, row, fromColumn), static_cast<size_t>(toColumn - fromColumn + 1), ' ', window.attribute);
}

void LineFeed(ConsoleWindow& window) {
    if (window.cursorRow >= window.bottom) {
        window.cursorRow = window.bottom;
        ScrollUp(window);
    } else {
        ++window.cursorRow;
    }
}

void ClearWindow(ConsoleWindow& window) {
    for (int row = window.top; row <= window.bottom; ++row) {
        BlankCells(window, row, window.left, window.right);
    }
    window.cursorRow = window.top;
    window.cursorColumn = window.left;
}

void StoreCharacter(ConsoleWindow& window, uint8_t character) {
    uint8_t* cell = Cell(window, window.cursorRow, window.cursorColumn);
    cell[0] = character;
    cell[1] = window.attribute;
    if (++window.cursorColumn <= window.right) return;
    // The character is already in its cell, so WrapWord carries it along with its word.
    if (window.wordWrap && character != ' ' && window.right > window.left && WrapWord(window)) return;
    NextLine(window);
}

void LimitCursor(ConsoleWindow& window) {
    window.cursorRow = std::clamp(window.cursorRow, window.top, window.bottom);
    window.cursorColumn = std::clamp(window.cursorColumn, window.left, window.right);
}

void PlaceHardwareCursor(const ConsoleWindow& window) {
    // Writing to another page leaves the visible cursor alone.
    if (window.page == 0) MoveHardwareCursor(window.cursorRow, window.cursorColumn);
}

void WriteText(ConsoleWindow& window, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        // A control character begins no plain run.
        if (bytes[at] >= ' ') at += StorePlainRun(window, bytes + at, text.size() - at);
        if (at < text.size()) WriteByte(window, bytes[at++]);
    }
}
