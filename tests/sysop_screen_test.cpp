// The sysop's screen on terminals of other sizes than the door's 80 x 25.
#include <gtest/gtest.h>

#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;

class SysopScreen : public SysopCall {};

// Cells of the terminal shown in its own background rather than in one the
// door chose: on a light terminal each shows as a light spot on the screen.
int CellsInTheTerminalsBackground(const TerminalScreen& screen) {
    int cells = 0;
    for (int row = 1; row <= screen.Rows(); ++row)
        for (int column = 1; column <= screen.Columns(); ++column) cells += screen.Cell(row, column).background == -1;
    return cells;
}

// The two status rows on the terminal's last two, whatever its size; the
// menu above them, around the cursor. Only a terminal narrower than 80
// columns or shorter than 24 rows is told that it is too small; one larger
// than the screen is dark beyond it.
TEST_F(SysopScreen, TheStatusLineStaysOnTheBottomRows) {
    struct Case {
        int rows, columns;
        bool notice;
    };
    for (const Case& c : {Case{24, 80, false}, Case{20, 60, true}, Case{40, 120, false}}) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        ASSERT_TRUE(StartCall({.rows = c.rows, .columns = c.columns}));
        EXPECT_TRUE(Local().WaitUntil([&] { return Local().Row(c.rows).starts_with(" Palvane 4.0B"); }, 5))
            << Local().Text();
        EXPECT_NE(Local().Row(c.rows - 1).find(CallerName), std::string::npos) << Local().Text();
        const std::string notice = "Terminal " + std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                                   " is too small: the screen needs 80x24";
        EXPECT_EQ(Local().Row(1).starts_with(c.notice ? notice : "Terminal "), c.notice) << Local().Text();
        caller->Type("7");
        EXPECT_TRUE(Local().WaitUntil([&] { return Local().Row(Local().Cursor().first).ends_with("Select => 7"); }, 5))
            << Local().Text();
        EXPECT_LT(Local().Cursor().first, c.rows - 1);
        EXPECT_EQ(CellsInTheTerminalsBackground(Local()), 0) << Local().Text();
        door.reset();
        caller.reset();
    }
}

}  // namespace
