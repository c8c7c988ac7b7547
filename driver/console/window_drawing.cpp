#include <algorithm>
#include <cstring>
#include <string_view>

#include "driver/console/console_window.h"
#include "driver/console/video_memory.h"

namespace {

constexpr int ScreenColumnsMax = 80;

uint8_t* Cell(const ConsoleWindow& window, int row, int column) {
    return VideoPage(window.page) + 2 * (row * window.columns + column);
}

void ScrollUp(ConsoleWindow& window) {
    const int width = window.right - window.left + 1;
    // The rows of a window as wide as the screen follow one another in
    // memory: they move up in one go.
    if (width == window.columns) {
        std::memmove(Cell(window, window.top, window.left), Cell(window, window.top + 1, window.left),
                     2 * width * (window.bottom - window.top));
    } else {
        for (int row = window.top; row < window.bottom; ++row)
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
    const int count = window.right - blank;
    uint8_t word[2 * ScreenColumnsMax];
    std::memcpy(word, Cell(window, window.cursorRow, blank + 1), 2 * count);
    BlankCells(window, window.cursorRow, blank + 1, window.right);
    NextLine(window);
    std::memcpy(Cell(window, window.cursorRow, window.left), word, 2 * count);
    window.cursorColumn = window.left + count;
    return true;
}

}  // namespace

void BlankCells(ConsoleWindow& window, int row, int fromColumn, int toColumn) {
    uint8_t* cell = Cell(window, row, fromColumn);
    const uint8_t blank[2] = {' ', window.attribute};
    for (int column = fromColumn; column <= toColumn; ++column, cell += 2) std::memcpy(cell, blank, sizeof blank);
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
    if (window.wordWrap && character != ' ' && window.right > window.left && WrapWord(window)) return;
    NextLine(window);
}

size_t StoreRowRun(ConsoleWindow& window, std::string_view text) {
    if (window.ansiMode && window.ansiState != AnsiState::None) return 0;
    // The last column is left to StoreCharacter, which wraps after it.
    const size_t room = static_cast<size_t>(std::max(0, window.right - window.cursorColumn));
    const size_t length = std::min(room, text.size());
    uint8_t* cell = Cell(window, window.cursorRow, window.cursorColumn);
    size_t stored = 0;
    for (; stored < length; ++stored, cell += 2) {
        const auto character = static_cast<uint8_t>(text[stored]);
        // The controls and ESC lie below 32: the run stops at any code there,
        // and WriteByte acts on it or draws it.
        if (character < 32) break;
        cell[0] = character;
        cell[1] = window.attribute;
    }
    window.cursorColumn += static_cast<int>(stored);
    return stored;
}

void LimitCursor(ConsoleWindow& window) {
    window.cursorRow = std::clamp(window.cursorRow, window.top, window.bottom);
    window.cursorColumn = std::clamp(window.cursorColumn, window.left, window.right);
}

void PlaceHardwareCursor(const ConsoleWindow& window) {
    if (window.page == 0) MoveHardwareCursor(window.cursorRow, window.cursorColumn);
}
