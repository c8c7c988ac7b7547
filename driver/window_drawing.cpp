#include <algorithm>
#include <bit>
#include <cstring>

#include "driver/console_window.h"
#include "driver/video_memory.h"

namespace {

constexpr int ScreenColumnsMax = 80;

uint8_t* Cell(const ConsoleWindow& window, int row, int column) {
    return VideoPage(window.page) + 2 * (row * window.columns + column);
}

// One in the low byte of each of four cells.
constexpr uint64_t CellLanes = 0x0001000100010001;

// Four characters, in memory order, as the character bytes of four cells.
uint64_t SpreadToCells(uint32_t four) {
    static_assert(std::endian::native == std::endian::little, "cells are laid out for a little-endian machine");
    uint64_t cells = four;
    cells = (cells | cells << 16) & 0x0000FFFF0000FFFF;
    return (cells | cells << 8) & 0x00FF00FF00FF00FF;
}

// How many leading bytes are no control character (the escape is one),
// looked at eight at a time.
size_t PlainLength(const uint8_t* bytes, size_t count) {
    constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    size_t length = 0;
    for (; length + 8 <= count; length += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + length, 8);
        // The first byte below the blank sets its high bit here (later ones
        // may too); bytes of 128 and up never do.
        const uint64_t low = (word - Ones * ' ') & ~word & Highs;
        if (low != 0) return length + static_cast<size_t>(std::countr_zero(low) / 8);
    }
    while (length < count && bytes[length] >= ' ') ++length;
    return length;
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
    int count = toColumn - fromColumn + 1;
    const uint64_t fourBlanks = (' ' | uint64_t{window.attribute} << 8) * CellLanes;
    for (; count >= 4; count -= 4, cell += 8) std::memcpy(cell, &fourBlanks, 8);
    for (; count > 0; --count, cell += 2) std::memcpy(cell, &fourBlanks, 2);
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

size_t StorePlainRun(ConsoleWindow& window, const uint8_t* bytes, size_t count) {
    if (window.ansiMode && window.ansiState != AnsiState::None) return 0;
    // The last column is left to StoreCharacter, which wraps.
    const size_t room = window.cursorColumn < window.right ? static_cast<size_t>(window.right - window.cursorColumn) : 0;
    const size_t limit = std::min(count, room);
    const size_t taken = PlainLength(bytes, limit);
    uint8_t* cell = Cell(window, window.cursorRow, window.cursorColumn);
    const uint64_t attributes = uint64_t{window.attribute} * (CellLanes << 8);
    size_t i = 0;
    for (; i + 4 <= taken; i += 4, cell += 8) {
        uint32_t four;
        std::memcpy(&four, bytes + i, 4);
        const uint64_t cells = SpreadToCells(four) | attributes;
        std::memcpy(cell, &cells, 8);
    }
    for (; i < taken; ++i, cell += 2) {
        cell[0] = bytes[i];
        cell[1] = window.attribute;
    }
    window.cursorColumn += static_cast<int>(taken);
    return taken;
}

void LimitCursor(ConsoleWindow& window) {
    window.cursorRow = std::clamp(window.cursorRow, window.top, window.bottom);
    window.cursorColumn = std::clamp(window.cursorColumn, window.left, window.right);
}

void PlaceHardwareCursor(const ConsoleWindow& window) {
    if (window.page == 0) MoveHardwareCursor(window.cursorRow, window.cursorColumn);
}
