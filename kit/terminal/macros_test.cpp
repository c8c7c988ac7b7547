/*
 * Checks macros in two ways: ExpandMacro is called directly for the text a field gives, and
 * OutputText is used where a macro has to act in the middle of a text. The second kind needs a
 * simulated caller, both to receive the bytes and to answer the prompts.
 */
#include "kit/terminal/macros.h"

#include <gtest/gtest.h>

#include "kit/terminal/output.h"
#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;

class Macros : public ::testing::Test {
protected:
    void SetUp() override { StartLocalSession(); }
};

TEST_F(Macros, FieldsExpandInTheKitsForms) {
    Session.UserName = "JOHN SMITH";
    Session.FirstName = "jOHN";
    Session.BoardName = "The Deep";
    Session.NodeNumber = 3;
    // The field has a fixed width: the 7 letters come back with 17 blanks behind them, 24
    // characters in all. The phone and date fields are padded in the same way, to 13 and 20.
    Session.City = "Taunton";
    Session.DataPhone = "555-1234";
    Session.HomePhone = "555-9876";
    Session.LastDateOn = "01-02-93";
    // A negative number shows its sign where a number from 0 up shows a blank, hence -20 beside a
    // blank and 112.
    Session.Security = -20;
    Session.NumTimesOn = 112;
    Session.UpFiles = 4;
    Session.DlFiles = 0;
    Session.DlBytes = 123456789012345.0;
    Session.ByteLimit = 999;
    // One byte short of 10 KB: 10239 / 1024 is just under 10, and rounding toward zero gives 9.
    Session.BytesLeft = 10239;
    Session.LogoffMinute = 12 * 60 + 25;
    // With the logoff at 12:25 this leaves 20 minutes; the 9 seconds do not lower the count to 19.
    SetFakeTime(14 * 3600 + 5 * 60 + 9 - 2 * 3600, Today);  // 12:05:09
    const std::pair<const char*, std::string> cases[] = {
        {"@USER@", "JOHN SMITH"},
        {"@FIRST@", "John"},
        {"@FIRSTU@", "jOHN"},
        {"@BOARDNAME@", "The Deep"},
        {"@NODE@", " 3"},
        {"@CITY@", "Taunton" + std::string(17, ' ')},
        {"@DATAPHONE@", "555-1234     "},
        {"@HOMEPHONE@", "555-9876     "},
        {"@LASTDATEON@", "01-02-93" + std::string(12, ' ')},
        {"@LASTTIMEON@", std::string(5, '\0')},  // never filled: zero bytes
        {"@EXPDATE@", std::string(20, '\0')},
        {"@SECURITY@", "-20"},
        {"@NUMTIMESON@", " 112"},
        {"@UPFILES@", " 4"},
        {"@DLFILES@", " 0"},
        {"@DLBYTES@", " 123456789012345"},
        {"@BYTELIMIT@", " 999"},
        {"@BYTESLEFT@", " 10239"},
        {"@KBLEFT@", " 9"},
        {"@UPBYTES@", " 0"},
        {"@MINLEFT@", " 20"},
        {"@TIMELEFT@", " 20"},
        {"@SYSTIME@", "12:05"},
        {"@SYSDATE@", "10-04-2024"},  // day 20000
        {"@user@", ""},
        {"@NOSUCH@", ""},
        {"@USER", ""},
    };
    for (const auto& [macro, expansion] : cases) EXPECT_EQ(ExpandMacro(macro), expansion) << macro;
}

TEST_F(Macros, AliasIsTheCallersHandleOrElseTheName) {
    Session.UserName = "JOHN SMITH";
    EXPECT_EQ(ExpandMacro("@ALIAS@"), "JOHN SMITH");
    Session.UserAlias = "Night Owl";
    EXPECT_EQ(ExpandMacro("@ALIAS@"), "Night Owl");
}

TEST_F(Macros, MinutesLeftAreReadAtTheMoment) {
    Session.LogoffMinute = 12 * 60 + 25;
    EXPECT_EQ(ExpandMacro("@MINLEFT@"), " 25");
    // At 12:30 the logoff at 12:25 is five minutes past, and the count goes below zero instead of
    // stopping there.
    SetFakeTime(Noon + 60 * 30, Today);
    EXPECT_EQ(ExpandMacro("@TIMELEFT@"), "-5");
}

TEST_F(Macros, ActionsRunWhereTheyStandInTheText) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // In this mode clearing the screen sends the caller a single form feed, which marks the place
    // of the macro among the bytes.
    Session.ClearMode = 0;
    OutputText("one@BEEP@two@CLS@three");
    EXPECT_EQ(caller.NewBytes(), "one\atwo\fthree");
    // The local screen was cleared between two and three, so only the last word is left.
    EXPECT_EQ(LocalRow(1), "three");
}

TEST_F(Macros, AMoreMacroStopsTheOutputWithThePrompt) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // The wait is for the prompt's tail because colour sequences break up the words before it. The
    // key is typed only once the prompt is out.
    caller.AnswerWhenShown("ontinous? ", "n");
    OutputText("before @MORE@after");
    const std::string sent = caller.NewBytes();
    const size_t prompt = sent.find("More [");
    ASSERT_NE(prompt, std::string::npos) << sent;
    EXPECT_EQ(sent.substr(0, 7), "before ");
    EXPECT_EQ(sent.substr(sent.size() - 5), "after");  // an "N" here only ends the pause
    // The prompt rubs out itself only; the text goes on behind what was before it.
    EXPECT_EQ(LocalRow(1), "before after");
}

TEST_F(Macros, AWaitMacroWaitsForAnyKey) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    caller.AnswerWhenShown("to continue:", "q");
    OutputText("@WAIT@done");
    const std::string sent = caller.NewBytes();
    EXPECT_NE(sent.find("Press ["), std::string::npos) << sent;
    // The text begins in the first column, so the prompt with its leading blanks has been rubbed
    // out.
    EXPECT_EQ(LocalRow(1), "done");
}

}  // namespace
