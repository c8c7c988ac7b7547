#pragma once
#include <cstdint>

#include "driver/console/screen_painter.h"

// A cell array for the painter's tests: blanks in light grey on black.
struct TestCells {
    uint8_t cells[VideoMemorySize];
    TestCells() {
        for (int i = 0; i < VideoMemorySize; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 7;
        }
    }
    void Put(int row, int column, uint8_t character, uint8_t attribute = 7) {
        cells[2 * (row * ScreenColumns + column)] = character;
        cells[2 * (row * ScreenColumns + column) + 1] = attribute;
    }
    // The cursor at row and column (from 0).
    ScreenImage Image(int cursorRow = 23, int cursorColumn = 0) const {
        return ScreenImage{cells, cursorRow, cursorColumn, true};
    }
};
