/*
 * Checks the painter's exact output and its count of redrawn cells. A first frame brings the
 * painter to a known state, then a change or an invalidation shows what the next frame sends.
 * Paint() appends, so the string is cleared before each frame that is examined.
 */
#include "driver/screen_painter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/screen_test_cells.h"

namespace {

TEST(ScreenPainter, SendsNothingWhenNothingChanged) {
    TestCells screen;
    ScreenPainter painter;
    std::string out;
    EXPECT_EQ(painter.Paint(screen.Image(), out), ScreenRows * ScreenColumns);
    for (int frame = 0; frame < 3; ++frame) {
        out.clear();
        EXPECT_EQ(painter.Paint(screen.Image(), out), 0);
        EXPECT_EQ(out, "");
    }
}

TEST(ScreenPainter, SendsOnlyTheChangedCells) {
    TestCells screen;
    ScreenPainter painter;
    std::string out;
    painter.Paint(screen.Image(), out);
    screen.Put(23, 61, '5', 0x70);
    screen.Put(23, 62, '9', 0x70);
    out.clear();
    EXPECT_EQ(painter.Paint(screen.Image(), out), 2);
    // In order: hide the cursor, move, set the colour, write both digits without a second move,
    // then return the cursor and show it.
    EXPECT_EQ(out, "\x1b[?25l\x1b[24;62H\x1b[30;47m59\x1b[24;1H\x1b[?25h");
}

TEST(ScreenPainter, ShowsPcColoursAndGlyphs) {
    TestCells screen;
    ScreenPainter painter;
    std::string out;
    painter.Paint(screen.Image(), out);
    screen.Put(0, 0, 0x03, 0x8C);  // blinking bright red heart on black
    screen.Put(0, 1, 0xDB, 0x1E);  // bright yellow block on blue
    out.clear();
    painter.Paint(screen.Image(), out);
    // No background code appears, since black was already set; the second cell follows from 0x8C
    // and so changes all three parts.
    EXPECT_NE(out.find("\x1b[91;5m\u2665"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[93;44;25m\u2588"), std::string::npos) << out;
}

TEST(ScreenPainter, DrawsEverythingAgainAfterInvalidate) {
    TestCells screen;
    ScreenPainter painter;
    std::string out;
    painter.Paint(screen.Image(), out);
    painter.Invalidate();
    out.clear();
    EXPECT_EQ(painter.Paint(screen.Image(), out), ScreenRows * ScreenColumns);
    // The new size alone forces the full redraw that follows.
    EXPECT_TRUE(painter.SetTerminalSize(24, 80));
    out.clear();
    EXPECT_EQ(painter.Paint(screen.Image(), out), 24 * ScreenColumns);  // row 25 is off the terminal
}

}  // namespace
