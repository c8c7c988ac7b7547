#pragma once
#include <cstdint>
#include <string_view>

// The sysop's local screen: 80 x 25 cells of video memory (a character byte and
// a PC attribute byte each, row by row) with two text windows drawn into it.
// Rows and columns are counted from 1 in the arguments. Results: 0 success,
// -1 window not 1 or 2, -10 page above 3, -11 window not defined.
int16_t WindowDefine(int window, int page, int topRow, int leftColumn, int bottomRow, int rightColumn);
int16_t WindowAnsiMode(int window);
int16_t WindowWrite(int window, std::string_view text);
int16_t WindowLocate(int window, int row, int column);
int16_t WindowGetCursor(int window, int& row, int& column);
int16_t WindowClear(int window);
int16_t WindowSetAttribute(int window, int attribute);
int ColorAttribute(int foreground, int background);

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
constexpr int VideoMemorySize = ScreenRows * ScreenColumns * 2;  // 4000 bytes

// The cell array itself (VideoMemorySize bytes). After writing into it
// directly (the screen restore after the sysop's shell), call
// VideoMemoryChanged() so the sysop's terminal repaints it.
uint8_t* VideoMemory();
void VideoMemoryChanged();

// Hides or shows the cursor on the sysop's terminal.
void ShowLocalCursor(bool visible);

// What shows the console (the sysop's terminal, and through it those who
// watch the node): told after every operation that may have changed the cells
// or the cursor, and asked to ring the bell. Until one is set the console
// only keeps its cells.
struct ConsoleView {
    void (*changed)() = nullptr;
    void (*bell)() = nullptr;
};
void ShowConsoleOn(const ConsoleView& view);
