#include "kit/terminal/more_prompts.h"

#include <gtest/gtest.h>

#include "kit/terminal/colour_codes.h"
#include "kit/terminal/output.h"
#include "kit/terminal/string_ops.h"
#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;

class MorePrompts : public ::testing::Test {
protected:
    void SetUp() override { StartLocalSession(); }
};

// Counts the three-byte groups of backspace, blank, backspace, each of which clears one column.
int RubOuts(const std::string& sent) {
    int count = 0;
    for (size_t at = sent.find("\b \b"); at != std::string::npos; at = sent.find("\b \b", at + 3)) ++count;
    return count;
}

// The prompt as seen, with the colour codes taken out: 31 characters. The wording repeats the one
// in more_prompts.cpp, and a change there has to be made here too.
const int MoreLength = static_cast<int>(StripCodes("More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ").size());

TEST_F(MorePrompts, AnswersAreYesUnlessNoOrContinuous) {
    const std::pair<std::string, const char*> cases[] = {
        {"\r", "Y"}, {"5", "Y"}, {"y", "Y"}, {"Y", "Y"}, {"n", "N"}, {"N", "N"}, {"c", "C"}, {"C", "C"}};
    for (const auto& [key, answer] : cases) {
        StartLocalSession();
        Caller caller;
        ASSERT_TRUE(caller.Opened());
        caller.Type(key);
        Session.StringOpName = "more";
        StringOp();
        EXPECT_EQ(Session.InputText, answer) << key;
        EXPECT_EQ(Session.StringOpResult, answer) << key;
        EXPECT_EQ(Session.LineCount, 0);
        EXPECT_EQ(Session.NoLineEnd, 0);
    }
}

TEST_F(MorePrompts, ControlKeysAreIgnored) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    caller.Type("\x03\x01n");
    MorePrompt();
    EXPECT_EQ(Session.StringOpResult, "N");
}

TEST_F(MorePrompts, ThePromptLeavesNoTrace) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    PrintText("above", 0, 1, 7);
    caller.NewBytes();
    Session.LineCount = 20;
    caller.Type("c");
    MorePrompt();
    // The prompt and the echoed key are rubbed out on both sides.
    const std::string sent = caller.NewBytes();
    EXPECT_EQ(RubOuts(sent), MoreLength + 1) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 3), "\b \b");
    // The cursor is back at the start of row 2, where the prompt began below the printed line.
    EXPECT_EQ(LocalCursor(), std::make_pair(2, 1));
    PrintText("next", 0, 0, 7);
    EXPECT_EQ(LocalRow(1), "above");
    EXPECT_EQ(LocalRow(2), "next");
}

// A page's last line keeps its text: the prompt behind it rubs out only
// itself, and where it would not fit behind it, it stands on the next line,
// which the text then goes on from.
TEST_F(MorePrompts, ThePromptErasesOnlyItself) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.PageMode = 1;
    const std::string longLine(60, 'L');
    // The prompt needs 32 columns with its key. Behind the short line the cursor is in column 14,
    // and 14 + 32 stays within 80; behind the long one it is in column 61, and 61 + 32 does not.
    for (const std::string& line : {std::string("Paged line 25"), longLine}) {
        SCOPED_TRACE(line);
        PrintText("above", 0, 1, 7);
        // Above the page limit of 23, so the line end of the next PrintText brings the prompt.
        Session.LineCount = 24;
        caller.NewBytes();
        caller.Type("y");
        PrintText(line, 0, 1, 7);
        const std::string sent = caller.NewBytes();
        EXPECT_EQ(RubOuts(sent), MoreLength + 1) << sent;
        EXPECT_EQ(sent.find("\r\n") < sent.find("More"), line == longLine) << sent;
        PrintText("next", 0, 1, 7);
        const int row = LocalCursor().first;
        // Three rows without a gap in both cases: the line end that moves the prompt down is the
        // one the caller asked for, not an additional one.
        EXPECT_EQ(LocalRow(row - 3), "above");
        EXPECT_EQ(LocalRow(row - 2), line);
        EXPECT_EQ(LocalRow(row - 1), "next");
    }
}

TEST_F(MorePrompts, PressAnyKeyTakesAnyKeyAndLeavesTheResultAlone) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // MorePrompt would overwrite this with its answer; the other prompt must leave it as it is.
    Session.StringOpResult = "kept";
    caller.Type("q");
    Session.StringOpName = "PRESS";
    StringOp();
    EXPECT_EQ(Session.StringOpResult, "kept");
    const std::string sent = caller.NewBytes();
    EXPECT_NE(sent.find("                         Press [\x1b[1;31;40mANY KEY\x1b[1;33;40m] to continue:"),
              std::string::npos)
        << sent;
    // 25 leading blanks, 28 visible characters and the echoed key make 54 rub-outs.
    EXPECT_EQ(RubOuts(sent), 25 + static_cast<int>(std::string("Press [ANY KEY] to continue:").size()) + 1);
    EXPECT_EQ(LocalRow(1), "");
}

}  // namespace
