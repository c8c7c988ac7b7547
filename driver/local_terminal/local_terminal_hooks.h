#pragma once
#include <cstdint>

// What painting the sysop's terminal has cost so far, for the benchmark.
struct PaintStatistics {
    uint64_t bytesSent = 0;
    uint64_t cellsChanged = 0;
    uint64_t frames = 0;
};
PaintStatistics LocalTerminalStatistics();
