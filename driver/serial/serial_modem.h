#pragma once
#include <cstdint>

// The modem status byte as the door reads it: bits 0..3 the changes since the
// previous reading (delta CTS, delta DSR, trailing edge of RI, delta DCD),
// bits 4..7 the lines now (CTS, DSR, RI, DCD).
constexpr uint8_t CtsBit = 0x10;
constexpr uint8_t DsrBit = 0x20;
constexpr uint8_t RiBit = 0x40;
constexpr uint8_t DcdBit = 0x80;

// A line without modem lines: CTS, DSR and DCD present until it hangs up.
constexpr uint8_t LinesOfALineWithoutModem = CtsBit | DsrBit | DcdBit;

// The status byte for the lines now (bits 4..7) after the previous byte.
uint8_t NextModemStatus(uint8_t previous, uint8_t linesNow);
// Bits 4..7 from the TIOCM_* bits of a device.
uint8_t LinesFromDevice(int modemBits);
// The status once a line without modem lines has hung up: DCD gone.
uint8_t HungUpStatus(uint8_t previous);
// With CTS flow on, output waits while CTS is low.
bool OutputHeld(bool ctsFlow, uint8_t status);
