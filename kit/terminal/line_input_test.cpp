#include "kit/terminal/line_input.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/door_session.h"

namespace {

using door_test::CellAttribute;
using door_test::ScreenRow;
using door_test::Today;

class LineInput : public testing::Test {
protected:
    void SetUp() override {
        door_test::StartLocalSession();
        // Built here because a plain member would be constructed before SetUp has started the
        // session.
        caller.emplace();
        caller->Received();  // nothing pending
    }
    std::optional<door_test::CallerLine> caller;
};

struct EditCase {
    const char* what;
    std::string keys;
    int maxLength;
    std::string allowed;  // empty: every key
    float filterControls, upperInput;
    std::string text, echo;
};

TEST_F(LineInput, EditsTheLineAndEchoesToTheCaller) {
    const EditCase cases[] = {
        {"plain", "abc\r", 0, "", 0, 0, "abc", "abc"},
        {"fourth character ignored, BS, accepted again", "abcd\bX\r", 3, "", 0, 0, "abX", "abc\b \bX"},
        {"BS on an empty line sends nothing", "\b\bz\r", 0, "", 0, 0, "z", "z"},
        {"hot key: disallowed keys ignored", "xqN", -1, "YN", 0, 0, "N", "N"},
        {"hot key: CR alone", "\r", -1, "YN", 0, 0, "", ""},
        {"allowed keys in a line", "1a2\r", 0, "0123456789", 0, 0, "12", "12"},
        {"filtered controls, CR and BS still work", "a\x1b\x01\xe9" "b\bc\r", 0, "", 1, 0, "ac", "ab\b \bc"},
        {"unfiltered: controls ignored, high characters typed", "a\x1b\x01\x03\xe9" "b\r", 0, "", 0, 0, "a\xe9" "b",
         "a\xe9" "b"},
        {"hot key: a control key is no answer", "\x03\x01Y", -1, "", 0, 0, "Y", "Y"},
        {"upper case", "MiXed 1\r", 0, "", 0, 1, "MIXED 1", "MiXed 1"},
        {"the caller's function and cursor keys are neither typed nor echoed",
         std::string("\0?\x1b[21~\x1bOP\x1b[D\r", 14), 0, "", 0, 0, "?", "?"},
        {"DEL rubs out, LF after CR is no second Enter", "ab\x7f\r\n", 0, "", 0, 0, "a", "ab\b \b"},
    };
    for (const auto& c : cases) {
        Session.AllowedKeys = c.allowed.empty() ? Session.DefaultKeys : c.allowed;
        Session.FilterControls = c.filterControls;
        Session.UpperInput = c.upperInput;
        caller->Type(c.keys);
        InputLine("? ", 0, c.maxLength, 14);
        EXPECT_EQ(Session.InputText, c.text) << c.what;
        EXPECT_EQ(caller->Received("\r\n"), "? " + c.echo + "\r\n") << c.what;
    }
}

TEST_F(LineInput, LocalScreenShowsPromptAndEchoInTheirColours) {
    caller->Type("ab\r");
    InputLine("Name: ", 0, 0, 14);
    EXPECT_EQ(ScreenRow(1), "Name: ab");
    EXPECT_EQ(CellAttribute(1, 1), 0x0E);
    // The prompt fills six columns, so column 7 holds the first typed key, in the input colour and
    // not in the prompt's 14.
    EXPECT_EQ(CellAttribute(1, 7), 0x0B);
    int row = 0, column = 0;
    WindowGetCursor(1, row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(LineInput, PromptLineEndsComeBeforeTheField) {
    caller->Type("x\r");
    InputLine("Choice", 2, 0, 14);
    EXPECT_EQ(caller->Received("x\r\n"), "Choice\r\n\r\nx\r\n");
}

TEST_F(LineInput, EchoMaskShowsInPlaceOfEachKey) {
    Session.EchoMask = "*";
    caller->Type("pw\r");
    InputLine("Password: ", 0, 0, 14);
    EXPECT_EQ(Session.InputText, "pw");
    EXPECT_EQ(caller->Received("\r\n"), "Password: **\r\n");
    // The mask stands in for the key on the sysop's screen as well.
    EXPECT_EQ(ScreenRow(1), "Password: **");
}

TEST_F(LineInput, EchoOffShowsNothing) {
    Session.EchoOff = 1;
    caller->Type("pw\r");
    InputLine("P: ", 0, 0, 14);
    EXPECT_EQ(Session.InputText, "pw");
    // EchoOff silences only the keys; the line end comes from FinishLine and is still sent.
    EXPECT_EQ(caller->Received("\r\n"), "P: \r\n");
}

TEST_F(LineInput, NoLineEndHoldsForOneCallOnly) {
    Session.NoLineEnd = 1;
    // Both answers are typed ahead. The first call ends without a line end, so the second prompt
    // follows directly behind the a.
    caller->Type("a\rb\r");
    InputLine("? ", 0, 0, 14);
    EXPECT_EQ(Session.NoLineEnd, 0);
    InputLine("? ", 0, 0, 14);
    EXPECT_EQ(caller->Received("b\r\n"), "? a? b\r\n");
}

TEST(LineInputDeathTest, KeyboardTimeExpires) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            Session.KeyboardTimeout = 0;
            InputLine("? ", 0, 0, 14);
        },
        testing::ExitedWithCode(0), "\\|\\? Sorry, but your keyboard time has expired!\\|");
}

// A deadline set shortly before midnight expires the same number of
// seconds after it, and not before.
TEST(LineInputDeathTest, KeyboardTimeHoldsAcrossMidnight) {
    // The expected end, 10.0 on the next day, is 86410 seconds after the first midnight. The step
    // to 9.9 just before it must not end the call.
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            SetFakeTime(86390.5, Today);
            Session.LogoffMinute = 1440 + 60;
            Session.KeyboardTimeout = 20;
            std::atexit([] {
                // Runs while the child process exits; EXPECT_EXIT matches its pattern against what
                // the child wrote to stderr.
                const ClockReading now = ReadClock();
                std::fprintf(stderr, "ended at %.1f on day +%d", now.secondsSinceMidnight, now.dayNumber - Today);
            });
            door_test::StepClock({{86399.9, Today}, {5, Today + 1}, {9.9, Today + 1}, {10, Today + 1}}).detach();
            InputLine("? ", 0, 0, 14);
        },
        testing::ExitedWithCode(0), "ended at 10.0 on day \\+1");
}

// The message is expected at the start of a row, not behind the prompt as when the keyboard time
// expires.
TEST(LineInputDeathTest, TimeUpAtThePrompt) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            Session.LogoffMinute = 12 * 60;
            InputLine("? ", 0, 0, 14);
        },
        testing::ExitedWithCode(0), "\\|Sorry, but your time is up!\\|");
}

}  // namespace
