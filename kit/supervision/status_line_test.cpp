#include "kit/supervision/status_line.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/door_session.h"

namespace {

using door_test::CellAttribute;
using door_test::ScreenRow;

class StatusLine : public testing::Test {
protected:
    void SetUp() override {
        door_test::StartLocalSession();
        SetFakeTime(13 * 3600 + 7 * 60 + 30, door_test::Today);
        Session.ProgramName = "Tarvell";
        Session.ProgramVersion = "1.03";
        Session.TimeOn = "12:34";
        Session.MinutesLeftNow = 25;
        Session.GraphicsMode = 1;
        Session.PrinterOn = -1;
        Session.CallerAlarm = -1;
        Session.InputColor = 14;
        Session.CurrentBg = 1;
        WindowLocate(1, 5, 17);
    }
};

TEST_F(StatusLine, LocalSessionCells) {
    ShowStatusLine();
    const std::string first = ScreenRow(24);
    EXPECT_EQ(first.substr(0, 20), "   (Local) JOHN DOE ");
    EXPECT_EQ(first.substr(39, 4), "(PA)");
    EXPECT_EQ(first.substr(45, 4), "(GR)");
    EXPECT_EQ(first.substr(61), "Timeleft :  25");
    const std::string second = ScreenRow(25);
    EXPECT_EQ(second.substr(0, 13), " Palvane 4.0B");
    // "Tarvell 1.03" (12 characters) behind 18 blanks.
    EXPECT_EQ(second.substr(13, 30), std::string(18, ' ') + "Tarvell 1.03");
    EXPECT_EQ(second.substr(67), "12:34 13:07");
    EXPECT_EQ(CellAttribute(24, 1), 0x70);
    EXPECT_EQ(CellAttribute(24, 5), 0x70);
    EXPECT_EQ(CellAttribute(25, 2), 0x71);
    EXPECT_EQ(CellAttribute(25, 32), 0x70);
    EXPECT_EQ(CellAttribute(25, 79), 0x70);
}

TEST_F(StatusLine, CursorAndColourComeBack) {
    ShowStatusLine();
    int row = 0, column = 0;
    WindowGetCursor(1, row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 17);
    EXPECT_EQ(Session.LocalWindow, 1);
    WindowLocate(2, 24, 1);
    WindowWrite(2, "x");  // the status window is left in the input colour
    EXPECT_EQ(CellAttribute(24, 1), 0x1E);
}

TEST_F(StatusLine, NodeNegativeMinutesAndExitSwitch) {
    Session.NetworkMode = 1;
    Session.NodeNumber = 3;
    Session.BaudRate = 14400;
    Session.MinutesLeftNow = -2;
    Session.GraphicsMode = 0;
    Session.PrinterOn = 0;
    Session.ExitToDos = -1;
    ShowStatusLine();
    const std::string first = ScreenRow(24);
    EXPECT_EQ(first.substr(0, 18), "3  (14400) JOHN DO");
    EXPECT_EQ(CellAttribute(24, 1), 0x4E);
    EXPECT_EQ(CellAttribute(24, 3), 0x70);
    EXPECT_EQ(first.substr(39, 3), "(A)");
    EXPECT_EQ(first.substr(45, 5), "(NGR)");
    EXPECT_EQ(first.substr(61), "Timeleft : -2");
    EXPECT_EQ(ScreenRow(25).substr(67), "12:34X13:07");
    EXPECT_EQ(CellAttribute(25, 73), 0x87);  // X blinks white on black
}

TEST_F(StatusLine, StatusHighMovesItUpAndLeavesTheLastRow) {
    Session.StatusHigh = 1;
    WindowDefine(2, 0, 23, 1, 25, 80);
    WindowAnsiMode(2);
    WindowClear(2);  // whatever an earlier line left on the last row
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(23).substr(0, 10), "   (Local)");
    EXPECT_EQ(ScreenRow(24).substr(0, 13), " Palvane 4.0B");
    EXPECT_EQ(ScreenRow(25), "");
}

// Each field ends where the next begins: a long name or program name, or a
// control character in one, moves nothing else and never scrolls the window.
TEST_F(StatusLine, FieldsAreCutToTheirWidth) {
    Session.UserName = std::string(150, 'N');
    Session.ProgramName = std::string(60, 'P');
    Session.TimeOn = "12:34:56";
    Session.BaudRate = 2400;
    ShowStatusLine();
    const std::string first = ScreenRow(24);
    EXPECT_EQ(first.substr(0, 39), "   (2400) " + std::string(29, 'N'));
    EXPECT_EQ(first.substr(39, 4), "(PA)");
    EXPECT_EQ(first.substr(61), "Timeleft :  25");
    const std::string second = ScreenRow(25);
    EXPECT_EQ(second.substr(0, 13), " Palvane 4.0B");
    EXPECT_EQ(second.substr(13), std::string(54, 'P') + "12:34 13:07");
    Session.UserName = "EVE\x1b[2J\aX";
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(24).substr(0, 20), "   (2400) EVE [2J X ");
    EXPECT_EQ(ScreenRow(25).substr(0, 13), " Palvane 4.0B");
}

// The line is drawn before every text; each of these must still show.
TEST_F(StatusLine, ShownAgainAfterTheClockTheMinutesOrTheCellsChanged) {
    ShowStatusLine();
    SetFakeTime(13 * 3600 + 8 * 60, door_test::Today);
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(67), "12:34 13:08");
    Session.MinutesLeftNow = 24;
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(24).substr(61), "Timeleft :  24");
    std::memset(VideoMemory() + 23 * ScreenColumns * 2, 'x', 2 * ScreenColumns);  // as a screen restore does
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(24).substr(0, 20), "   (Local) JOHN DOE ");
    EXPECT_EQ(CellAttribute(24, 1), 0x70);
}

// A text changed to another of its length, even in place, still shows.
TEST_F(StatusLine, ShownAgainAfterATextChangedToOneOfTheSameLength) {
    ShowStatusLine();
    Session.TimeOn = "12:35";
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(67), "12:35 13:07");
    Session.UserName[0] = 'M';
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(24).substr(0, 20), "   (Local) MOHN DOE ");
}

// A main window that reaches the status rows can write over the line.
TEST_F(StatusLine, ShownAgainAfterTheMainWindowWroteOverIt) {
    ShowStatusLine();
    WindowDefine(1, 0, 1, 1, 25, 80);
    WindowLocate(1, 24, 1);
    WindowWrite(1, "over the line");
    ShowStatusLine();
    EXPECT_EQ(ScreenRow(24).substr(0, 20), "   (Local) JOHN DOE ");
}

// An unchanged line leaves the status window as drawing it would: the cursor
// behind the line and the current input colour.
TEST_F(StatusLine, UnchangedLineLeavesTheWindowAsADrawingWould) {
    ShowStatusLine();
    // Blanks over blanks in the same colour change no cell, but move the
    // window's cursor.
    WindowSetAttribute(2, 0x70);
    WindowLocate(2, 24, 1);
    WindowWrite(2, "  ");
    ShowStatusLine();
    int row = 0, column = 0;
    WindowGetCursor(2, row, column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
    Session.InputColor = 10;
    ShowStatusLine();
    WindowGetCursor(1, row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 17);
    WindowLocate(2, 24, 1);
    WindowWrite(2, "x");
    EXPECT_EQ(CellAttribute(24, 1), 0x1A);
    ShowStatusLine();  // drawn again over the "x"
    Session.CurrentBg = 4;
    ShowStatusLine();
    WindowLocate(2, 24, 1);
    WindowWrite(2, "x");
    EXPECT_EQ(CellAttribute(24, 1), 0x4A);
}

}  // namespace
