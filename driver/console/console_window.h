#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// One text window of the console and the drawing primitives shared by the
// control characters, the ANSI interpreter and the window operations.
// Rows and columns here are absolute screen positions counted from 0.

enum class AnsiState : uint8_t { None, AfterEscape, InParameters };

constexpr int AnsiParameterCount = 10;

struct ConsoleWindow {
    bool defined = false;
    int page = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    int columns = 80;
    int cursorRow = 0, cursorColumn = 0;
    uint8_t attribute = 7;
    int tabWidth = 8;
    bool wordWrap = false;
    bool ansiMode = false;
    AnsiState ansiState = AnsiState::None;
    uint16_t parameters[AnsiParameterCount] = {};
    int parameterIndex = 0;
    int savedRow = 0, savedColumn = 0;
};

// Window 1 or 2; nullptr for any other number.
ConsoleWindow* FindConsoleWindow(int number);

// Stores one character with the window's attribute at the cursor and moves on,
// wrapping (and word wrapping) past the right column.
void StoreCharacter(ConsoleWindow& window, uint8_t character);
// Stores the leading characters of text from 32 up, as StoreCharacter would,
// as far as they fit before the window's last column, unless an escape
// sequence is under way; returns how many it stored.
size_t StoreRowRun(ConsoleWindow& window, std::string_view text);
// Down one row; on the bottom row the rectangle scrolls up instead.
void LineFeed(ConsoleWindow& window);
// Blanks the rectangle and puts the cursor at its top left corner.
void ClearWindow(ConsoleWindow& window);
// Blanks columns from..to of one row with the window's attribute.
void BlankCells(ConsoleWindow& window, int row, int fromColumn, int toColumn);
// Keeps the cursor inside the rectangle.
void LimitCursor(ConsoleWindow& window);
// The hardware cursor follows the window's cursor.
void PlaceHardwareCursor(const ConsoleWindow& window);

// Tell the console's view (console.h).
void NotifyConsoleChanged();
void RingConsoleBell();

// The ANSI interpreter: consumes the byte or stores it.
void AnsiCharacter(ConsoleWindow& window, uint8_t character);
void ResetAnsiState(ConsoleWindow& window);
