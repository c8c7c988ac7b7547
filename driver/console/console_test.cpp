/*
 * Drives the console through its public functions and checks what lands in the cell array and
 * where the cursor ends. A table of cases runs through one parameterised body, while separate
 * tests compare ways of writing, result codes, clearing, scrolling and colour values. Windows and
 * video memory are shared by the tests of one process, so a test that draws in defined windows
 * first calls StartScreen to put both into a known state.
 */
#include "driver/console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/local_terminal/local_terminal.h"

namespace {

struct ExpectedCell {
    int row, column;
    char character;
    int attribute;  // -1: any
};

// The cursor and cells are given as screen positions counted from 1, also for window 2, whose top
// left is therefore 24, 1.
struct ConsoleCase {
    const char* name;
    int window;
    int startAttribute;
    std::vector<std::string> writes;  // one WindowWrite each
    int row, column;                  // cursor afterwards
    std::vector<ExpectedCell> cells;
};

// Turns a position counted from 1 into a byte offset at two bytes a cell: row 24, column 1 is 2 *
// (23 * 80) = 3680, and its attribute is at 3681.
uint8_t CellCharacter(int row, int column) { return VideoMemory()[2 * ((row - 1) * 80 + column - 1)]; }
uint8_t CellAttribute(int row, int column) { return VideoMemory()[2 * ((row - 1) * 80 + column - 1) + 1]; }

// Main window rows 1-23, status window rows 24-25 holding "status", both in ANSI mode.
void StartScreen() {
    LocalTerminalDisable();
    // Written straight into the cells, so nothing drawn by an earlier test remains, whatever
    // windows it had defined.
    for (int i = 0; i < VideoMemorySize; i += 2) {
        VideoMemory()[i] = ' ';
        VideoMemory()[i + 1] = 7;
    }
    ASSERT_EQ(WindowDefine(1, 0, 1, 1, 23, 80), 0);
    ASSERT_EQ(WindowDefine(2, 0, 24, 1, 25, 80), 0);
    for (int window : {1, 2}) {
        ASSERT_EQ(WindowAnsiMode(window), 0);
        ASSERT_EQ(WindowSetAttribute(window, 7), 0);
        // Word wrap is off at the start even if an earlier case turned it on.
        ASSERT_EQ(WindowWrite(window, "\x1b[l"), 0);
    }
    WindowLocate(2, 24, 1);
    // The s at 24, 1 is what cases for window 1 look for to show that scrolling or clearing stayed
    // out of the status rows.
    WindowWrite(2, "status");
    WindowLocate(1, 1, 1);
}

// Exactly one screen row. It must be defined before Cases, whose initialisers copy it.
const std::string Eighty(80, 'a');

// Each entry gives the name, window, starting attribute, writes, final cursor and cells to check.
// Filling column 80 moves the cursor on at once, so a CR LF after 80 characters ends on row 3, not
// row 2. In the first word wrap case the blank is in column 76 and "hell" fills 77 to 80; the word
// moves down, its o lands in column 5 and the cursor in 6.
const ConsoleCase Cases[] = {
    {"80 characters wrap to the next line", 1, 7, {Eighty}, 2, 1, {{1, 80, 'a', 7}}},
    {"CR LF after 80 characters leaves an empty line", 1, 7, {Eighty, "\r\n"}, 3, 1, {{2, 1, ' ', 7}}},
    {"LF on the bottom row scrolls only its window", 1, 7, {"top\x1b[23;1Hbottom\n"}, 23, 7,
     {{22, 1, 'b', 7}, {1, 1, ' ', 7}, {23, 1, ' ', 7}, {24, 1, 's', 7}}},
    {"scrolling blanks the new line in the window's colour", 1, 0x1F, {"\x1b[23;1H\n"}, 23, 1, {{23, 40, ' ', 0x1F}}},
    {"BS at the left column does nothing", 1, 7, {"\b"}, 1, 1, {}},
    {"BS moves left without erasing", 1, 7, {"ab\b\bc"}, 1, 2, {{1, 1, 'c', 7}, {1, 2, 'b', 7}}},
    {"CR goes to the left column", 1, 7, {"abc\r"}, 1, 1, {{1, 3, 'c', 7}}},
    {"FF clears the window", 1, 7, {"abc\f"}, 1, 1, {{1, 1, ' ', 7}, {24, 1, 's', 7}}},
    {"TAB goes to the next eighth column", 1, 7, {"\t"}, 1, 9, {{1, 1, ' ', 7}}},
    {"TAB from a tab stop goes to the next one", 1, 7, {"abcdefgh\t"}, 1, 17, {}},
    {"TAB past the right column goes to the next line", 1, 7, {"\x1b[1;75H\t"}, 2, 1, {}},
    {"ESC[2J clears the window", 1, 7, {"xyz\x1b[2J"}, 1, 1, {{1, 1, ' ', 7}, {24, 1, 's', 7}}},
    {"ESC[J draws a J", 1, 7, {"\x1b[J"}, 1, 2, {{1, 1, 'J', 7}}},
    {"ESC[1;31m is bright red", 1, 7, {"\x1b[1;31mx"}, 1, 2, {{1, 1, 'x', 0x0C}}},
    {"ESC[0m is light grey", 1, 0x1E, {"\x1b[0mx"}, 1, 2, {{1, 1, 'x', 0x07}}},
    {"ESC[7m swaps the colours and keeps bright", 1, 0x1E, {"\x1b[7mx"}, 1, 2, {{1, 1, 'x', 0x69}}},
    {"ESC[4m is blue keeping bright and background", 1, 0x1E, {"\x1b[4mx"}, 1, 2, {{1, 1, 'x', 0x19}}},
    {"ESC[5m blinks, ESC[2m dims", 1, 0x1E, {"\x1b[5;2mx"}, 1, 2, {{1, 1, 'x', 0x96}}},
    {"ESC[8m is black on black", 1, 0x1E, {"\x1b[8mx"}, 1, 2, {{1, 1, 'x', 0x00}}},
    {"ESC[44;33m sets both colours", 1, 0x0F, {"\x1b[44;33mx"}, 1, 2, {{1, 1, 'x', 0x1E}}},
    {"an unknown colour number changes nothing", 1, 0x1E, {"\x1b[39;99mx"}, 1, 2, {{1, 1, 'x', 0x1E}}},
    {"a sequence split across writes", 1, 7, {"\x1b[1;3", "1mx"}, 1, 2, {{1, 1, 'x', 0x0C}}},
    {"a sequence goes on after a CR", 1, 7, {"ab\x1b[3\r1mx"}, 1, 2, {{1, 1, 'x', 0x04}, {1, 2, 'b', 7}}},
    {"ESC[5;10H positions absolutely", 1, 7, {"\x1b[5;10H"}, 5, 10, {}},
    {"ESC[H goes home", 1, 7, {"\x1b[5;10H\x1b[H"}, 1, 1, {}},
    {"ESC[30;1H is held inside window 1", 1, 7, {"\x1b[30;1H"}, 23, 1, {}},
    {"ESC[1;1H is held inside window 2", 2, 7, {"\x1b[1;1H"}, 24, 1, {}},
    {"ESC[s and ESC[u return to the remembered place", 1, 7, {"\x1b[3;4H\x1b[sabc\r\n\x1b[u"}, 3, 4,
     {{3, 4, 'a', 7}}},
    {"ESC[u with nothing saved stays inside window 2", 2, 7, {"\x1b[u"}, 24, 1, {}},
    {"ESC and a letter shows the letter", 1, 7, {"\x1bQ"}, 1, 2, {{1, 1, 'Q', 7}}},
    {"an unknown final byte is drawn", 1, 7, {"\x1b[3z"}, 1, 2, {{1, 1, 'z', 7}}},
    {"ESC[K blanks to the right column and stays", 1, 7, {"abc\x1b[1;2H\x1b[K"}, 1, 2,
     {{1, 1, 'a', 7}, {1, 2, ' ', 7}, {1, 3, ' ', 7}}},
    {"cursor keys stop at the edges", 1, 7, {"\x1b[5A\x1b[3B\x1b[100C"}, 4, 80, {}},
    {"ESC[D and ESC[A count 1 for 0", 1, 7, {"\x1b[3;3H\x1b[0D\x1b[A"}, 2, 2, {}},
    {"word wrap moves the last word to the next line", 1, 7,
     {"\x1b[=7h" + std::string(75, 'a') + " hello"}, 2, 6,
     {{1, 75, 'a', 7}, {1, 77, ' ', 7}, {1, 80, ' ', 7}, {2, 1, 'h', 7}, {2, 5, 'o', 7}}},
    {"word wrap without a blank wraps plainly", 1, 7, {"\x1b[7h" + Eighty + "b"}, 2, 2, {{2, 1, 'b', 7}}},
    {"word wrap on the bottom row scrolls first", 1, 7,
     {"\x1b[7h\x1b[23;1H" + std::string(78, 'a') + " xy"}, 23, 3,
     {{22, 78, 'a', 7}, {22, 80, ' ', 7}, {23, 1, 'x', 7}, {23, 2, 'y', 7}, {24, 1, 's', 7}}},
    {"ESC[l turns word wrap off", 1, 7, {"\x1b[7h\x1b[l" + std::string(75, 'a') + " hello"}, 2, 2,
     {{1, 80, 'l', 7}, {2, 1, 'o', 7}}},
    {"window 2 scrolls inside itself", 2, 7, {"\x1b[25;1Hlast\n"}, 25, 5, {{24, 1, 'l', 7}, {23, 1, ' ', 7}}},
    {"other control codes are drawn", 1, 7, {"\x01\x1a"}, 1, 3, {{1, 1, '\x01', 7}, {1, 2, '\x1a', 7}}},
};

class ConsoleCases : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleCases, DrawsAndMovesTheCursor) {
    const ConsoleCase& c = GetParam();
    StartScreen();
    // Set only after StartScreen has drawn, so the cells already there keep attribute 7 and only
    // what the case writes takes the new colour.
    WindowSetAttribute(c.window, c.startAttribute);
    // StartScreen leaves this cursor behind "status"; the cases for window 2 count from its top
    // left.
    if (c.window == 2) WindowLocate(2, 24, 1);
    // Separate calls, so a case with several writes also checks that a sequence begun in one
    // carries on in the next.
    for (const std::string& text : c.writes) ASSERT_EQ(WindowWrite(c.window, text), 0);
    int row = 0, column = 0;
    ASSERT_EQ(WindowGetCursor(c.window, row, column), 0);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    for (const ExpectedCell& cell : c.cells) {
        SCOPED_TRACE("row " + std::to_string(cell.row) + " column " + std::to_string(cell.column));
        // The cast makes both sides unsigned, so characters of 128 and up would compare alike
        // where char is signed.
        EXPECT_EQ(CellCharacter(cell.row, cell.column), static_cast<uint8_t>(cell.character));
        if (cell.attribute >= 0) {
            EXPECT_EQ(CellAttribute(cell.row, cell.column), cell.attribute);
        }
    }
}

// Test names may hold only letters, digits and underscores, so "ESC[H goes home" becomes
// ESC_H_goes_home. Names must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleCases, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Runs of plain characters are stored in one go: a text written at once must
// leave the screen and cursor exactly as the same bytes written one by one.
TEST(Console, TextAtOnceDrawsAsByteByByte) {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        // Lengths run from 0 to 96, so some runs are longer than a row. Together with the word
        // wrap switches, tabs, drawn control codes and line ends below, the text also overfills
        // the 23 rows and scrolls.
        text += "\x1b[1;3" + std::to_string(line % 8) + "m" + std::string(line * 3 % 97, 'a' + line % 26);
        text += line % 5 == 0 ? "\x1b[7h word wrap  here" : "\x1b[l\t|";
        text += line % 3 == 0 ? "\r\n" : "\x1bQ\x01";
    }
    // Each run starts from a fresh screen and returns a copy of the cells, since the second run
    // overwrites the same video memory.
    const auto draw = [&](bool atOnce) {
        StartScreen();
        if (atOnce) {
            EXPECT_EQ(WindowWrite(1, text), 0);
        } else {
            for (const char c : text) EXPECT_EQ(WindowWrite(1, std::string_view(&c, 1)), 0);
        }
        int row = 0, column = 0;
        WindowGetCursor(1, row, column);
        return std::make_pair(std::vector<uint8_t>(VideoMemory(), VideoMemory() + VideoMemorySize),
                              std::make_pair(row, column));
    };
    const auto byByte = draw(false);
    const auto atOnce = draw(true);
    EXPECT_TRUE(atOnce.first == byByte.first);
    EXPECT_EQ(atOnce.second, byByte.second);
}

TEST(Console, ResultCodes) {
    StartScreen();
    EXPECT_EQ(WindowWrite(3, "x"), -1);
    EXPECT_EQ(WindowWrite(0, "x"), -1);
    EXPECT_EQ(WindowDefine(3, 0, 1, 1, 23, 80), -1);
    EXPECT_EQ(WindowDefine(1, 4, 1, 1, 23, 80), -10);
    EXPECT_EQ(WindowWrite(1, ""), 0);
    int row = 0, column = 0;
    // A position outside the window is no error: it succeeds, and the cursor is held at the
    // nearest place inside, here 23, 80.
    EXPECT_EQ(WindowLocate(1, 30, 90), 0);
    WindowGetCursor(1, row, column);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(column, 80);
}

TEST(Console, WriteOnAWindowNeverDefinedGivesMinus11) {
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";  // a fresh process: no window defined yet
    // The statement runs in a child process, so its verdict comes back as the exit code: 0 only if
    // the write gave -11 and the first cell is still blank.
    EXPECT_EXIT(
        {
            LocalTerminalDisable();
            std::exit(WindowWrite(1, "x") == -11 && CellCharacter(1, 1) == ' ' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Console, ClearUsesTheWindowsColourAndStaysInside) {
    StartScreen();
    WindowSetAttribute(2, 0x4E);
    EXPECT_EQ(WindowClear(2), 0);
    EXPECT_EQ(CellAttribute(24, 1), 0x4E);
    EXPECT_EQ(CellAttribute(25, 80), 0x4E);
    // Row 23, column 80 lies directly before the window's first cell in memory, so a clear
    // starting one cell early would show here.
    EXPECT_EQ(CellAttribute(23, 80), 7);
    EXPECT_EQ(CellCharacter(24, 1), ' ');
}

// A window narrower than the screen scrolls its own columns only; one as wide
// as the screen moves its rows and leaves those below it alone.
TEST(Console, ScrollMovesOnlyTheWindowsCells) {
    StartScreen();
    // Rows 1 to 23 get different letters, b to x, so a row moved by any distance is noticed. Only
    // characters are written; the attributes stay 7.
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) VideoMemory()[2 * ((row - 1) * 80 + column - 1)] = 'a' + row % 26;
    }
    ASSERT_EQ(WindowDefine(1, 0, 3, 11, 6, 20), 0);
    WindowSetAttribute(1, 0x1F);
    // The line feed scrolls only because the cursor is on the window's bottom row.
    WindowLocate(1, 6, 11);
    ASSERT_EQ(WindowWrite(1, "\n"), 0);
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            const bool inside = row >= 3 && row <= 6 && column >= 11 && column <= 20;
            // Inside the window each row takes the letter of the row below, so row 3 expects e,
            // which was on row 4; row 6 is the new blank one. Cells outside keep their own letter.
            const char expected = !inside ? 'a' + row % 26 : row == 6 ? ' ' : 'a' + (row + 1) % 26;
            EXPECT_EQ(CellCharacter(row, column), static_cast<uint8_t>(expected));
            // Moved cells bring their attribute 7 along; only the new row takes the window's
            // colour.
            EXPECT_EQ(CellAttribute(row, column), inside && row == 6 ? 0x1F : 7);
        }
    }
    EXPECT_EQ(CellCharacter(24, 1), 's');
}

// The main window scrolls many screens' worth; the status rows stay put.
TEST(Console, LongScrollingKeepsTheRowsBelow) {
    StartScreen();
    // A row is 160 bytes, so this range is rows 24 and 25, attributes included.
    const std::vector<uint8_t> statusBefore(VideoMemory() + 23 * 160, VideoMemory() + 25 * 160);
    constexpr int Lines = 500;
    for (int line = 1; line <= Lines; ++line) ASSERT_EQ(WindowWrite(1, "line " + std::to_string(line) + "\r\n"), 0);
    for (int row = 1; row <= 22; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::string expected = "line " + std::to_string(Lines - 22 + row);
        for (size_t column = 0; column < expected.size(); ++column)
            EXPECT_EQ(CellCharacter(row, static_cast<int>(column) + 1), static_cast<uint8_t>(expected[column]));
        // The cell after the text must be blank, or something of an earlier line was left behind.
        EXPECT_EQ(CellCharacter(row, static_cast<int>(expected.size()) + 1), ' ');
    }
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(CellCharacter(23, column), ' ');
    const std::vector<uint8_t> statusAfter(VideoMemory() + 23 * 160, VideoMemory() + 25 * 160);
    EXPECT_EQ(statusAfter, statusBefore);
}

TEST(Console, ColorAttribute) {
    EXPECT_EQ(ColorAttribute(14, 1), 0x1E);
    // A foreground of 16 and up sets the blink bit: 28 is 16 + 12, giving 0x80 | 0x0C.
    EXPECT_EQ(ColorAttribute(28, 0), 0x8C);
    EXPECT_EQ(ColorAttribute(7, 0), 0x07);
    EXPECT_EQ(ColorAttribute(23, 0), 0x87);
}

}  // namespace
