#pragma once
#include <cstdint>

// The console's video memory beyond the shown cell array of console.h: four
// display pages (page 0 is the one the sysop's terminal shows) and the
// hardware cursor.
constexpr int VideoPageSize = 4096;
constexpr int VideoPageCount = 4;

uint8_t* VideoPage(int page);  // page 0..3; page 0 may move when it scrolls
// The same cells for the window drawing itself, which has drawn the rows it
// held before it draws anything else; VideoPage draws them first.
uint8_t* DrawingPage(int page);
// Scrolls rows 0..bottom (from 0) of page 0 up by one, full width; the rows
// below keep theirs. The new last row of the rectangle is left for the
// caller to blank. Pointers into page 0 taken before no longer hold.
void ScrollShownPageUp(int bottom);

struct HardwareCursor {
    int row = 0;     // absolute, from 0
    int column = 0;  // absolute, from 0
    bool visible = true;
};
HardwareCursor LocalHardwareCursor();
void MoveHardwareCursor(int row, int column);
