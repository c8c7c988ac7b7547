/*
 * Checks the status byte arithmetic and the rate table through plain function calls, with no
 * device opened.
 */
#include "driver/serial/serial_modem.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "driver/serial/serial_rates.h"

namespace {

TEST(ModemStatus, LinesAndTheirChanges) {
    struct Case {
        uint8_t previous, linesNow, expected;
    };
    // In the last row only CTS differs between 0xBF and 0xA0, so delta CTS is set alone; the low
    // bits of the previous byte must not carry over.
    const Case cases[] = {
        {0x00, CtsBit | DsrBit | DcdBit, 0xB0 | 0x0B},  // all came up
        {0xB0, CtsBit | DsrBit | DcdBit, 0xB0},         // nothing changed
        {0xB0, CtsBit | DsrBit, 0x30 | 0x08},           // carrier gone: delta DCD
        {0xF0, CtsBit | DsrBit | DcdBit, 0xB0 | 0x04},  // ring ended: trailing edge
        {0xB0, 0xF0, 0xF0},                             // ring began: no edge bit
        {0xBF, DsrBit | DcdBit, 0xA0 | 0x01},           // old deltas do not linger
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextModemStatus(c.previous, c.linesNow), c.expected) << int(c.previous) << " " << int(c.linesNow);
}

TEST(ModemStatus, DeviceBitsAndHangUp) {
    EXPECT_EQ(LinesFromDevice(TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR | TIOCM_DTR), 0xF0);
    EXPECT_EQ(LinesFromDevice(TIOCM_DTR | TIOCM_RTS), 0x00);
    // 0xB0 loses DCD and becomes 0x30, and the drop adds delta DCD: 0x38.
    EXPECT_EQ(HungUpStatus(LinesOfALineWithoutModem), CtsBit | DsrBit | 0x08);
}

TEST(ModemStatus, CtsFlowHoldsOutputOnlyWhileCtsIsLow) {
    EXPECT_TRUE(OutputHeld(true, DsrBit | DcdBit));
    EXPECT_FALSE(OutputHeld(true, CtsBit | DcdBit));
    EXPECT_FALSE(OutputHeld(false, DsrBit | DcdBit));
}

TEST(RateTable, HoldsExactlyTheEighteenCodes) {
    const int16_t known[] = {50,   75,   110,  134,   150,   300,  600,  1200, 1800,
                             2000, 2400, 4800, 9600, 14400, 19200, -384, -576, -1152};
    int count = 0;
    // The counter is an int because an int16_t could never exceed 32767, and the loop would not
    // end.
    for (int code = -32768; code <= 32767; ++code) count += RateCodeKnown(static_cast<int16_t>(code));
    EXPECT_EQ(count, 18);
    for (const int16_t code : known) EXPECT_TRUE(RateCodeKnown(code)) << code;
    // Neither speed is B9600, which RateSpeed gives for an unknown code, so a failed lookup would
    // show.
    EXPECT_EQ(RateSpeed(-576), static_cast<speed_t>(B57600));
    EXPECT_EQ(RateSpeed(2400), static_cast<speed_t>(B2400));
}

}  // namespace
