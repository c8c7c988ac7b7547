/*
 * Turns device bits or a hang-up into the modem status byte; deltas come from NextModemStatus
 * alone, which compares the lines now with the previous byte.
 */
#include "driver/serial/serial_modem.h"

#include <sys/ioctl.h>

namespace {
constexpr uint8_t LineBits = CtsBit | DsrBit | RiBit | DcdBit;
constexpr uint8_t TrailingEdgeRi = 0x04;
}  // namespace

uint8_t NextModemStatus(uint8_t previous, uint8_t linesNow) {
    linesNow &= LineBits;
    const uint8_t changed = (previous ^ linesNow) & LineBits;
    // Each line bit sits four above its delta. RI's is masked out since only its fall counts: 0xB0
    // to 0xF0 sets none, 0xF0 to 0xB0 sets 0x04.
    uint8_t deltas = (changed >> 4) & ~TrailingEdgeRi;
    if ((previous & RiBit) && !(linesNow & RiBit)) deltas |= TrailingEdgeRi;
    return static_cast<uint8_t>(linesNow | deltas);
}

uint8_t LinesFromDevice(int modemBits) {
    uint8_t lines = 0;
    if (modemBits & TIOCM_CTS) lines |= CtsBit;
    if (modemBits & TIOCM_DSR) lines |= DsrBit;
    if (modemBits & TIOCM_RNG) lines |= RiBit;
    if (modemBits & TIOCM_CAR) lines |= DcdBit;
    return lines;
}

uint8_t HungUpStatus(uint8_t previous) {
    return NextModemStatus(previous, static_cast<uint8_t>(previous & ~DcdBit));
}

bool OutputHeld(bool ctsFlow, uint8_t status) { return ctsFlow && !(status & CtsBit); }
