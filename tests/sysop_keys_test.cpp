// The sysop's function keys during a remote call: switches on the status
// line, sending the caller back to the board, and no way for the caller to
// reach any of them.
#include <gtest/gtest.h>

#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;

class SysopKeys : public SysopCall {};

// The switches part of the first status line, e.g. "(P)".
std::string Switches(const TerminalScreen& screen) {
    const std::string row = screen.Row(24);
    const auto open = row.find('(', 39);
    const auto close = row.find(')', open);
    return open == std::string::npos || close == std::string::npos ? row : row.substr(open, close - open + 1);
}

TEST_F(SysopKeys, PrinterKeyTwiceShowsPOnlyInBetween) {
    ASSERT_TRUE(StartCall());
    // The status rows may reach the sysop's terminal a frame after the menu.
    EXPECT_TRUE(Local().WaitUntil([&] { return Switches(Local()) == "()"; }, 5)) << Local().Row(24);
    door->Press(Key::F3);
    EXPECT_TRUE(Local().WaitUntil([&] { return Switches(Local()) == "(P)"; }, 5)) << Local().Row(24);
    door->Press(Key::F3);
    EXPECT_TRUE(Local().WaitUntil([&] { return Switches(Local()) == "()"; }, 5)) << Local().Row(24);
    // The caller never sees the status line.
    EXPECT_EQ(RowWith(Caller(), CallerName), 0);
}

TEST_F(SysopKeys, ExitAndNextSwitchesAreNeverOnTogether) {
    ASSERT_TRUE(StartCall());
    // Behind the time the caller came in (columns 68 to 72): X, N or a blank.
    auto flag = [&] { return Local().Cell(25, 73); };
    auto shows = [&](char32_t wanted) {
        return Local().WaitUntil([&] { return flag().character == wanted; }, 5);
    };
    ASSERT_TRUE(shows(U' ')) << Local().Row(25);
    door->PressAlt('x');
    EXPECT_TRUE(shows(U'X')) << Local().Row(25);
    EXPECT_TRUE(flag().blink);
    door->PressAlt('n');
    EXPECT_TRUE(shows(U'N')) << Local().Row(25);
    EXPECT_EQ(Local().Row(25).find('X', 60), std::string::npos) << Local().Row(25);
    door->PressAlt('n');
    EXPECT_TRUE(shows(U' ')) << Local().Row(25);
}

TEST_F(SysopKeys, ReturnToBoardEndsTheCallAndWritesTheDropFileBack) {
    ASSERT_TRUE(StartCall());
    door->Press(Key::F3);  // a switch the board reads back from line 7
    ASSERT_TRUE(Local().WaitUntil([&] { return Switches(Local()) == "(P)"; }, 5));
    door->Press(Key::F8);
    const std::string message = std::string("Sysop requested you return to ") + BoardName + "...";
    EXPECT_TRUE(Caller().WaitForText(message));
    const ExitStatus end = door->WaitForExit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_NE(Caller().Text().find(message), std::string::npos);
    const std::vector<std::string> lines = FileLines(dir / "DOOR.SYS");
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[0], "COM1:");
    EXPECT_EQ(lines[6], "Y");  // printer switch, toggled on by F3
    EXPECT_EQ(lines[9], CallerName);
}

TEST_F(SysopKeys, CallerBytesOfSysopKeysAreOrdinaryInput) {
    // A shell that would leave a mark, in case the caller could start it.
    const fs::path marker = dir / "shell-ran";
    ASSERT_TRUE(StartCall({.environment = {{"SHELL", ShellScript("touch '" + marker.string() + "'")}}}));
    // The status rows may reach the sysop's terminal a frame after the menu.
    EXPECT_TRUE(Local().WaitUntil([&] { return Switches(Local()) == "()"; }, 5)) << Local().Row(24);
    const std::string switchesBefore = Switches(Local());
    const char32_t exitOrNextBefore = Local().Cell(25, 73).character;
    for (Key key : {Key::F5, Key::F10, Key::F3, Key::F8}) caller->Press(key);
    caller->Type("\x1bx\x1bn");  // Alt-X and Alt-N as a terminal sends them
    caller->Press(Key::Escape);
    caller->Press(Key::Enter);
    // The door redraws its menu for that odd answer and is still in the call.
    Caller().WaitForQuiet(0.5);
    EXPECT_TRUE(door->WaitForText(MenuPrompt));
    EXPECT_EQ(Local().Text().find("Sysop started chat"), std::string::npos) << Local().Text();
    EXPECT_EQ(Caller().Text().find("Sysop started chat"), std::string::npos) << Caller().Text();
    EXPECT_EQ(Caller().Text().find("exited to DOS"), std::string::npos);
    EXPECT_EQ(Caller().Text().find("Sysop requested"), std::string::npos);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(Switches(Local()), switchesBefore);
    EXPECT_EQ(Local().Cell(25, 73).character, exitOrNextBefore);
    EXPECT_TRUE(Local().AlternateScreen());
}

}  // namespace
