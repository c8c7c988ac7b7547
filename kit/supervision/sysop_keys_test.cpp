#include "kit/supervision/sysop_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "kit/session/session_state.h"
#include "kit/supervision/screen_save.h"
#include "tests/support/fake_clock.h"

namespace {

// The count constructor is needed because a plain "\0" literal would convert to an empty string,
// and SysopKey ignores a key that is not two characters long.
std::string Key(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

// Text of a screen row (1-based), characters only.
std::string ScreenRow(int row) {
    std::string text;
    // A cell is two bytes, character first and attribute second, so with 80 columns row 24 starts
    // at byte 23 * 80 * 2 = 3680.
    const uint8_t* cells = VideoMemory() + (row - 1) * ScreenColumns * 2;
    for (int column = 0; column < ScreenColumns; ++column) text += static_cast<char>(cells[column * 2]);
    return text;
}

class SysopKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // With no local terminal the F5 test takes the early return in ShellToDos instead of
        // starting a real shell.
        LocalTerminalDisable();
        WindowDefine(1, 0, 1, 1, 23, 80);
        WindowDefine(2, 0, 24, 1, 25, 80);
    }
    void SetUp() override {
        SetFakeTime(12 * 3600 + 34 * 60);
        Session = SessionState{};
        Session.LocalWindow = 1;
        // 1 is the rate the key handler treats as a call without a remote line.
        Session.BaudRate = 1;
        Session.UserName = "ANNA LINDQVIST";
        Session.TimeOn = "12:00";
        Session.InputColor = 11;
        Session.KeyboardTimeout = 300;
        Session.ProgramName = "Tarvell";
        Session.ProgramVersion = "1.03";
    }
};

TEST_F(SysopKeyTest, SwitchKeysFlipOnAndOffAndLeaveOtherValuesAlone) {
    const struct {
        int scanCode;
        float SessionState::*flag;
    } keys[] = {{61, &SessionState::PrinterOn}, {62, &SessionState::BellFlag}, {65, &SessionState::CallerAlarm}};
    double deadline = 1000;
    for (const auto& k : keys) {
        Session.*k.flag = 0;
        SysopKey(Key(k.scanCode), deadline);
        EXPECT_EQ(Session.*k.flag, -1) << k.scanCode;
        SysopKey(Key(k.scanCode), deadline);
        EXPECT_EQ(Session.*k.flag, 0) << k.scanCode;
        // Toggle swaps only 0 and -1, so a switch holding 1 must survive its key unchanged.
        Session.*k.flag = 1;
        SysopKey(Key(k.scanCode), deadline);
        EXPECT_EQ(Session.*k.flag, 1) << k.scanCode;
    }
    EXPECT_EQ(deadline, 1000);
}

// The steps build on one another: a switch stays on until its own key comes again, so the letters
// grow to (PBA) and then drop out in the order they were set.
TEST_F(SysopKeyTest, StatusLineShowsEachSwitchAfterItsKey) {
    double deadline = 0;
    const struct {
        int scanCode;
        const char* shown;
    } steps[] = {{61, "(P)"}, {62, "(PB)"}, {65, "(PBA)"}, {61, "(BA)"}, {62, "(A)"}, {65, "()"}};
    for (const auto& step : steps) {
        SysopKey(Key(step.scanCode), deadline);
        EXPECT_NE(ScreenRow(24).find(step.shown), std::string::npos) << step.shown << " in [" << ScreenRow(24) << "]";
    }
}

TEST_F(SysopKeyTest, AltXAndAltNAreNeverOnTogether) {
    double deadline = 0;
    const struct {
        int scanCode;
        float exitToDos, sysopNext;
        const char* shown;  // behind the time the caller came in
    } steps[] = {
        {45, -1, 0, "12:00X"},   // Alt-X: X on
        {49, 0, -1, "12:00N"},   // Alt-N: N on, X off
        {49, 0, 0, "12:00 "},    // Alt-N again: both off
        {45, -1, 0, "12:00X"},
        {45, 0, 0, "12:00 "},
    };
    for (const auto& step : steps) {
        SysopKey(Key(step.scanCode), deadline);
        EXPECT_EQ(Session.ExitToDos, step.exitToDos) << step.shown;
        EXPECT_EQ(Session.SysopNext, step.sysopNext) << step.shown;
        EXPECT_NE(ScreenRow(25).find(step.shown), std::string::npos) << step.shown << " in [" << ScreenRow(25) << "]";
    }
}

TEST_F(SysopKeyTest, OtherKeysDoNothing) {
    double deadline = 1234;
    // The first four scan codes have no case in the switch. The others fail the length check,
    // including the last, which begins like F3 but is three characters long.
    const std::string keys[] = {Key(59), Key(64), Key(67), Key(72), "a", std::string(1, '\0'), Key(61) + "x"};
    for (const std::string& key : keys) SysopKey(key, deadline);
    EXPECT_EQ(Session.PrinterOn, 0);
    EXPECT_EQ(Session.BellFlag, 0);
    EXPECT_EQ(Session.CallerAlarm, 0);
    EXPECT_EQ(Session.ExitToDos, 0);
    EXPECT_EQ(Session.SysopNext, 0);
    EXPECT_EQ(deadline, 1234);
}

TEST_F(SysopKeyTest, ShellKeyWithoutASysopTerminalChangesNothing) {
    // A save file left by an earlier run would make the existence check below fail.
    std::filesystem::remove(ScreenSaveFileName);
    const std::string before(reinterpret_cast<const char*>(VideoMemory()), VideoMemorySize);
    double deadline = 1234;
    SysopKey(Key(63), deadline);
    EXPECT_EQ(deadline, 1234);
    EXPECT_FALSE(std::filesystem::exists(ScreenSaveFileName));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(VideoMemory()), VideoMemorySize), before);
}

TEST_F(SysopKeyTest, ReturnToBoardKeyEndsTheProgram) {
    Session.BoardName = "Harbour Lights";
    Session.DropKind = "LOCAL";
    Session.GoodbyeColor1 = -1;
    double deadline = 0;
    // CloseDoor does not return, so the key is pressed in a child process and the test looks at
    // its exit code.
    EXPECT_EXIT(SysopKey(Key(66), deadline), ::testing::ExitedWithCode(0), "");
}

}  // namespace
