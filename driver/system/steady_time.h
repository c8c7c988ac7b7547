#pragma once
#include <time.h>

// Seconds on the steady clock, for waits and paces (never the time of day).
inline double SteadySeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The same at the clock tick's resolution, for checks made at every console
// operation: a tick's lag does not matter to a frame rate, and the coarse
// clock costs a fraction.
inline double CoarseSteadySeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}
