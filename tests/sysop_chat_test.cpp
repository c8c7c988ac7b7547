// Chat between the sysop and a remote caller, on both screens.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;

constexpr int SysopColor = 10;
constexpr int CallerColor = 15;  // the menu's input colour
const std::string Greeting = std::string("Hello, ") + CallerName + ". This is Mira Vale. ";
// As a row reads when nothing stands behind the greeting yet.
const std::string GreetingShown = Greeting.substr(0, Greeting.size() - 1);

class SysopChat : public SysopCall {
protected:
    // Both screens, for checks that must hold on each.
    std::vector<TerminalScreen*> BothScreens() { return {&Local(), &Caller()}; }
};

// Column (from 1) where text starts in row, or 0.
int ColumnOf(const TerminalScreen& screen, int row, const std::string& text) {
    const auto at = screen.Row(row).find(text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

TEST_F(SysopChat, BothTypeInTheirColoursAndTheHalfTypedAnswerComesBack) {
    ASSERT_TRUE(StartCall());
    caller->Type("1");  // half of a menu answer
    ASSERT_TRUE(Local().WaitForText(std::string(MenuPrompt) + " 1"));
    door->Press(Key::F10);
    for (TerminalScreen* screen : BothScreens()) {
        EXPECT_TRUE(screen->WaitForText("Sysop started chat at "));
        EXPECT_TRUE(screen->WaitForText(GreetingShown));
    }
    door->Type("hi");
    ASSERT_TRUE(Caller().WaitForText(Greeting + "hi"));
    caller->Type("yo");
    ASSERT_TRUE(Local().WaitForText(Greeting + "hiyo"));
    ASSERT_TRUE(Caller().WaitForText(Greeting + "hiyo"));
    for (TerminalScreen* screen : BothScreens()) {
        const int row = RowWith(*screen, Greeting + "hiyo");
        const int column = ColumnOf(*screen, row, "hiyo");
        EXPECT_EQ(PcForeground(screen->Cell(row, column)), SysopColor);
        EXPECT_EQ(PcForeground(screen->Cell(row, column + 1)), SysopColor);
        EXPECT_EQ(PcForeground(screen->Cell(row, column + 2)), CallerColor);
        EXPECT_EQ(PcForeground(screen->Cell(row, column + 3)), CallerColor);
    }
    // Enter ends a chat line and the talk goes on below it.
    caller->Type("\rnext line");
    ASSERT_TRUE(Local().WaitForText("next line"));
    EXPECT_EQ(RowWith(Local(), "next line"), RowWith(Local(), Greeting) + 1);

    door->Press(Key::Escape);
    for (TerminalScreen* screen : BothScreens()) {
        EXPECT_TRUE(screen->WaitForText("Sysop ended chat at "));
        // The menu prompt again, with the answer the caller had begun.
        EXPECT_TRUE(screen->WaitUntil(
            [&] { return LastRowWith(*screen, std::string(MenuPrompt) + " 1") > RowWith(*screen, "Sysop ended chat"); }, 5))
            << screen->Text();
    }
    caller->Type("\r");
    EXPECT_TRUE(Caller().WaitForText("Type BBS Name to Search for"));
}

TEST_F(SysopChat, WordTypedAcrossColumn79MovesToTheNextLine) {
    ASSERT_TRUE(StartCall());
    door->Press(Key::F10);
    ASSERT_TRUE(Local().WaitForText(GreetingShown));
    // The greeting fills columns 1-42; these words end in column 72, and the
    // next word would run past column 78.
    const std::string words = "we are testing the word wraps!";
    door->Type(words + " wrapping");
    for (TerminalScreen* screen : BothScreens()) {
        ASSERT_TRUE(screen->WaitForText("wrapping"));
        const int row = RowWith(*screen, "wrapping");
        EXPECT_EQ(screen->Row(row), "wrapping");
        EXPECT_EQ(screen->Row(row - 1), Greeting + words);
    }
    // The caller goes on at the end of the moved word.
    caller->Type(" on");
    for (TerminalScreen* screen : BothScreens()) EXPECT_TRUE(screen->WaitForText("wrapping on"));

    // A word longer than a line moves to a line of its own, fills it and,
    // having no blank to break at, ends there; typing goes on below.
    const std::string run(100, 'x');
    door->Type(" " + run + " done");
    for (TerminalScreen* screen : BothScreens()) {
        ASSERT_TRUE(screen->WaitForText("done"));
        const int first = RowWith(*screen, "wrapping on");
        const int last = RowWith(*screen, "done");
        ASSERT_GT(first, 0);
        EXPECT_EQ(screen->Row(first), "wrapping on");
        EXPECT_EQ(screen->Row(first + 1), std::string(78, 'x'));
        EXPECT_EQ(screen->Row(last), std::string(22, 'x') + " done");
        EXPECT_EQ(last, first + 2);
    }
}

// The clock stands still at chosen moments, so the chat lasts exactly 5:05
// and passes midnight.
TEST_F(SysopChat, ChatAcrossMidnightGivesItsMinutesBack) {
    const fs::path clock = dir / "faketime.rc";
    // The door may read the file at any moment: a new time replaces it whole.
    auto setClock = [&](const char* time) {
        const fs::path next = dir / "faketime.rc.new";
        std::ofstream(next) << time << "\n";
        fs::rename(next, clock);
    };
    setClock("2026-12-22 23:58:00");
    ASSERT_TRUE(StartCall({.environment = {{"LD_PRELOAD", FakeTimeLibrary},
                                           {"FAKETIME_TIMESTAMP_FILE", clock.string()},
                                           {"FAKETIME_NO_CACHE", "1"},
                                           {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}}}));
    auto minutesShown = [&] {
        const std::string row = Local().Row(24);
        return row.size() > 61 ? row.substr(61) : row;
    };
    ASSERT_TRUE(Local().WaitUntil([&] { return minutesShown() == "Timeleft :  60"; }, 5)) << Local().Row(24);
    door->Press(Key::F10);
    ASSERT_TRUE(Caller().WaitForText("Sysop started chat at 23:58"));

    // Each step stays within the keyboard limit of 300 seconds; a key moves it on.
    setClock("2026-12-23 00:00:30");
    door->Type("a");
    ASSERT_TRUE(Local().WaitForText(Greeting + "a"));
    setClock("2026-12-23 00:03:05");
    door->Type("b");
    ASSERT_TRUE(Local().WaitForText(Greeting + "ab"));
    door->Press(Key::Escape);
    EXPECT_TRUE(Caller().WaitForText("Sysop ended chat at 00:03"));
    // Without the 5 minutes back the caller would have 55 left.
    EXPECT_TRUE(Local().WaitUntil([&] { return minutesShown() == "Timeleft :  60"; }, 5)) << Local().Row(24);

    door->Press(Key::F8);
    ASSERT_TRUE(door->WaitForExit().exited);
    const std::vector<std::string> lines = FileLines(dir / "DOOR.SYS");
    ASSERT_GE(lines.size(), 19u);
    // The time left is what the board gave, so its lines go back as it wrote them.
    EXPECT_EQ(lines[17], "3600");  // seconds left
    EXPECT_EQ(lines[18], "60");    // minutes left
}

}  // namespace
