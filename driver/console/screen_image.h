#pragma once
#include <cstdint>

#include "driver/console/console.h"

// The console's screen as every terminal that shows it is to show it: the
// cells of page 0, the cursor, and where the status line begins.
struct ScreenImage {
    const uint8_t* cells = nullptr;  // VideoMemorySize bytes
    int cursorRow = 0;               // from 0
    int cursorColumn = 0;
    bool cursorVisible = true;
    // The rows from this one (from 0) to the last are the status line's:
    // they stay on the terminal's bottom rows. ScreenRows when there are none.
    int statusTop = ScreenRows;
};

ScreenImage ShownScreenImage();
