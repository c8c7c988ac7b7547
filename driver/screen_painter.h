#pragma once
#include <cstdint>
#include <string>

#include "driver/console.h"

// What the sysop's terminal is to show: the cell array and the cursor.
struct ScreenImage {
    const uint8_t* cells = nullptr;  // VideoMemorySize bytes
    int cursorRow = 0;               // from 0
    int cursorColumn = 0;
    bool cursorVisible = true;
};

// Turns the cell array into terminal output, sending only what differs from
// what the terminal already shows. The terminal is taken to be an ANSI
// terminal of rows x columns cells; cells outside it are not drawn.
class ScreenPainter {
public:
    // The terminal's contents are unknown (start, resume, resize): the next
    // frame draws every cell.
    void Invalidate();
    // True when the size changed (and the next frame draws every cell).
    bool SetTerminalSize(int rows, int columns);
    // Appends the frame to out; returns the number of cells it redrew.
    int Paint(const ScreenImage& image, std::string& out);

private:
    void MoveTo(int row, int column, std::string& out);
    void SetAttribute(uint8_t attribute, std::string& out);
    void DrawCell(int row, int column, const uint8_t* cell, std::string& out);
    void PaintCursor(const ScreenImage& image, std::string& out);

    uint8_t shown_[VideoMemorySize] = {};
    bool shownValid_ = false;
    int rows_ = ScreenRows;
    int columns_ = ScreenColumns;
    int attribute_ = -1;        // attribute the terminal writes with; -1 unknown
    int row_ = -1, column_ = -1;  // terminal cursor; -1 unknown
    int cursorVisible_ = -1;    // -1 unknown
};

// Appends the SGR sequence that selects a PC attribute on a terminal whose
// current attribute is `from` (-1: unknown).
void AppendPcAttribute(std::string& out, uint8_t attribute, int from);
