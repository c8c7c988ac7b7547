#pragma once
#include <cstdint>

// The console's video memory beyond the shown cell array of console.h: four
// display pages (page 0 is the one the sysop's terminal shows) and the
// hardware cursor.
constexpr int VideoPageSize = 4096;
constexpr int VideoPageCount = 4;

uint8_t* VideoPage(int page);  // page 0..3

struct HardwareCursor {
    int row = 0;     // absolute, from 0
    int column = 0;  // absolute, from 0
    bool visible = true;
};
HardwareCursor LocalHardwareCursor();
void MoveHardwareCursor(int row, int column);
