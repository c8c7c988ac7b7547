#include "driver/console/screen_painter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/console/screen_test_cells.h"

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
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[2J")) << out;  // nothing left of what was there
    EXPECT_FALSE(painter.SetTerminalSize(25, 80));
    EXPECT_TRUE(painter.SetTerminalSize(24, 60));
    out.clear();
    EXPECT_EQ(painter.Paint(screen.Image(), out), 24 * 60);  // a notice and 23 rows, cut to the width
}

// On a taller terminal the status rows stand on its last rows, the main rows
// at its top; the rows between are the screen's black.
TEST(ScreenPainter, StatusRowsStayAtTheBottomOfATallTerminal) {
    TestCells screen;
    ScreenPainter painter;
    painter.SetTerminalSize(40, 100);
    ScreenImage image = screen.Image(5, 7);
    image.statusTop = 23;
    std::string out;
    EXPECT_EQ(painter.Paint(image, out), ScreenRows * ScreenColumns);
    screen.Put(22, 0, 'm');
    screen.Put(24, 61, '9', 0x70);
    out.clear();
    EXPECT_EQ(painter.Paint(image, out), 2);
    EXPECT_EQ(out, "\x1b[?25l\x1b[23;1Hm\x1b[40;62H\x1b[30;47m9\x1b[6;8H\x1b[?25h");
}

}  // namespace
