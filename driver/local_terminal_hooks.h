#pragma once
#include <cstdint>

#include "driver/screen_painter.h"

// What the console tells the sysop's terminal (local_terminal.cpp).

// Every console operation calls this first: the first call decides whether the
// sysop's terminal is used and takes it over.
void LocalTerminalStartOnce();

// Cells or the cursor may have changed: the terminal repaints when a frame is due.
void LocalTerminalScreenChanged();

// The console's screen as every terminal that shows it is to show it: the
// cells, the cursor, and where the status line begins.
ScreenImage ShownScreenImage();

// What painting has cost so far, for the benchmark.
struct PaintStatistics {
    uint64_t bytesSent = 0;
    uint64_t cellsChanged = 0;
    uint64_t frames = 0;
};
PaintStatistics LocalTerminalStatistics();
