#pragma once
#include <termios.h>

#include <cstdint>

// The driver's rate table: rates above 32767 are passed as minus the rate
// divided by 100 (-384, -576, -1152).
bool RateCodeKnown(int16_t rateCode);
// The line speed for a known rate code.
speed_t RateSpeed(int16_t rateCode);
