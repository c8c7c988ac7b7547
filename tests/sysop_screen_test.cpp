// The sysop's screen on terminals of other sizes than the door's 80 x 25.
#include <gtest/gtest.h>

#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;

class SysopScreen : public SysopCall {};

// The two status rows on the terminal's last two, whatever its size; the
// menu above them, below a notice that the terminal is too small.
TEST_F(SysopScreen, TheStatusLineStaysOnTheBottomRows) {
    for (const auto& [rows, columns] : {std::pair(24, 80), std::pair(20, 60)}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        ASSERT_TRUE(StartCall({.rows = rows, .columns = columns}));
        EXPECT_TRUE(Local().WaitUntil([&] { return Local().Row(rows).starts_with(" Palvane 4.0B"); }, 5))
            << Local().Text();
        EXPECT_NE(Local().Row(rows - 1).find(CallerName), std::string::npos) << Local().Text();
        EXPECT_NE(Local().Row(1).find("is too small: the screen needs 80x25"), std::string::npos) << Local().Text();
        caller->Type("7");
        EXPECT_TRUE(Local().WaitUntil([&] { return Local().Row(Local().Cursor().first).ends_with("Select => 7"); }, 5))
            << Local().Text();
        EXPECT_LT(Local().Cursor().first, rows - 1);
        door.reset();
        caller.reset();
    }
}

}  // namespace
