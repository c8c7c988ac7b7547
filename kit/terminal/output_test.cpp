#include "kit/terminal/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/comm_port.h"
#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;

const std::string Esc = "\x1b";

class Output : public ::testing::Test {
protected:
    void SetUp() override { StartLocalSession(); }
};

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(Output, ALocalSessionSendsNothingToTheLine) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.BaudRate = 1;
    Session.ClearMode = 1;
    Session.BellFlag = -1;
    Session.UserName = "Ann";
    PrintText("@X0EHello @USER@", 1, 2, 14);
    ClearScreen();
    PrintText("more", 0, 0, 7);
    EraseLine();
    Beep();
    NewLines(3);
    EXPECT_EQ(caller.NewBytes(), "");
    EXPECT_EQ(LocalCursor(), std::make_pair(4, 1));
}

TEST_F(Output, PrintTextSendsColourTextBellAndLineEnds) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    PrintText("Hi", 1, 2, 14);
    EXPECT_EQ(caller.NewBytes(), Esc + "[1;33;40mHi\a\r\n\r\n");
    EXPECT_EQ(LocalRow(1), "Hi");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0E);
    EXPECT_EQ(LocalCursor(), std::make_pair(3, 1));
    EXPECT_EQ(Session.LineCount, 2);
}

TEST_F(Output, EmptyTextStillSendsColourAndLineEndAndChecksTheClock) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.LogoffMinute = 12 * 60 + 5;
    PrintText("", 0, 1, 10);
    const std::string sent = caller.NewBytes();
    EXPECT_EQ(sent.substr(0, 10), Esc + "[1;32;40m");
    EXPECT_NE(sent.find("You have 5 minutes remaining."), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
    EXPECT_EQ(Session.LastWarning, 5);

    // A text that brings a warning follows it, in the warning's colour.
    Session.LastWarning = 0;
    PrintText("Z", 0, 0, 10);
    const std::string warned = caller.NewBytes();
    EXPECT_EQ(warned.substr(0, 10), Esc + "[1;32;40m");
    EXPECT_GT(warned.rfind('Z'), warned.find("remaining."));
    EXPECT_EQ(warned.back(), 'Z');

    // "N" skips one clock check and is set back.
    Session.LastWarning = 0;
    Session.TimeCheck = "N";
    PrintText("x", 0, 0, 7);
    EXPECT_EQ(Session.LastWarning, 0);
    EXPECT_EQ(Session.TimeCheck, "Y");
    EXPECT_EQ(caller.NewBytes(), Esc + "[0;37;40mx");
}

TEST_F(Output, AtPairsAndLoneAtSignsShowNothing) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    OutputText("a@@b@cd");
    EXPECT_EQ(caller.NewBytes(), "abd");
    EXPECT_EQ(LocalRow(1), "abd");
}

TEST_F(Output, MacroExpansionsAreShownAsTheyStand) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.UserName = "@X0CBob";
    Session.BoardName = "Deep";
    Session.LocalTextOff = 1;
    OutputText("x@USER@@BOARDNAME@y");
    // No colour code inside an expansion acts, and LocalTextOff holds back
    // only the plain characters.
    EXPECT_EQ(caller.NewBytes(), "x@X0CBobDeepy");
    EXPECT_EQ(LocalRow(1), "@X0CBobDeep");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x07);
}

TEST_F(Output, CenterNextIndentsTheNextPrintText) {
    const std::string twenty(20, 'c');
    struct Case {
        std::string before, text;
        int firstColumn;
    };
    const Case cases[] = {
        {"", twenty, 30},
        {"", "@X0E" + twenty + "@X0F", 30},  // codes take no room
        {"", std::string(79, 'w'), 1},
        {"", std::string(80, 'w'), 1},
        {std::string(50, '-'), twenty, 51},  // the cursor is already past
    };
    for (const Case& c : cases) {
        StartLocalSession();
        WriteLocal(c.before, 0);
        CenterNext(c.text);
        PrintText(c.text, 0, 0, 7);
        const std::string row = LocalRow(1);
        EXPECT_EQ(static_cast<int>(row.find_first_not_of(" -")) + 1, c.firstColumn) << c.text;
        EXPECT_EQ(Session.CenterColumn, 0);
    }
}

TEST_F(Output, BlinkingTextBlinksForTheCallerOnly) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.BlinkFlag = 1;
    PrintText("Hot", 0, 0, 12);
    EXPECT_EQ(caller.NewBytes(), Esc + "[1;31;40m" + Esc + "[5mHot" + Esc + "[0m");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0C);
    EXPECT_EQ(Session.BlinkFlag, 0);
}

TEST_F(Output, PagingFollowsPageMode) {
    struct Case {
        float pageMode;
        const char* prompt;  // nullptr: no prompt ever
    };
    const Case cases[] = {{1, "More ["}, {2, "Press ["}, {0, nullptr}};
    for (const Case& c : cases) {
        StartLocalSession();
        Caller caller;
        ASSERT_TRUE(caller.Opened());
        Session.PageMode = c.pageMode;
        if (c.prompt) caller.AnswerWhenShown(c.prompt, "y");
        ClearScreen();
        for (int line = 0; line < 24; ++line) NewLines(1);
        const std::string page = caller.NewBytes();
        EXPECT_EQ(Occurrences(page, "\r\n"), 24);
        EXPECT_EQ(page.find('['), std::string::npos) << page;
        NewLines(1);  // the 25th line end: the page is full
        const std::string next = caller.NewBytes();
        if (c.prompt) {
            // The prompt, the caller's key, the prompt rubbed out, then the line end.
            const size_t prompt = next.find(c.prompt);
            const size_t key = next.rfind('y');
            ASSERT_NE(prompt, std::string::npos) << next;
            ASSERT_NE(key, std::string::npos) << next;
            const std::string rubOut = next.substr(key + 1);
            EXPECT_EQ(rubOut.size() % 3, 2u);
            EXPECT_EQ(Occurrences(rubOut, "\b \b") * 3 + 2, static_cast<int>(rubOut.size()));
            EXPECT_EQ(rubOut.substr(rubOut.size() - 2), "\r\n");
        } else {
            EXPECT_EQ(next, "\r\n");
        }
        EXPECT_EQ(Session.LineCount, 1);
        for (int line = 0; line < 5; ++line) NewLines(1);
        EXPECT_EQ(Session.LineCount, 6);
    }
}

TEST_F(Output, ClearScreenClearsBothScreensByClearMode) {
    const std::pair<float, std::string> cases[] = {
        {0, "\f"}, {1, Esc + "[1;33;41m" + Esc + "[2J" + Esc + "[H"}, {2, ""}};
    for (const auto& [mode, sent] : cases) {
        StartLocalSession();
        Caller caller;
        ASSERT_TRUE(caller.Opened());
        Session.ClearMode = mode;
        Session.CurrentFg = 14;
        Session.CurrentBg = 4;
        Session.LineCount = 12;
        WriteLocal("junk", 1);
        Session.LocalWindow = 2;
        ClearScreen();
        EXPECT_EQ(caller.NewBytes(), sent);
        EXPECT_EQ(LocalRow(1), "");
        EXPECT_EQ(CellAt(1, 1).attribute, 0x4E);
        EXPECT_EQ(LocalCursor(), std::make_pair(1, 1));
        EXPECT_EQ(Session.LineCount, 0);
        EXPECT_EQ(Session.LocalWindow, 1);
    }
}

TEST_F(Output, EraseRubsOutBackToAColumnOnBothSides) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    OutputText("abcdef");
    caller.NewBytes();
    EraseBack(3);
    EXPECT_EQ(caller.NewBytes(), "\b \b\b \b\b \b\b \b");
    EXPECT_EQ(LocalRow(1), "ab");
    EXPECT_EQ(LocalCursor(), std::make_pair(1, 3));
    EraseLine();
    EXPECT_EQ(caller.NewBytes(), "\b \b\b \b");
    EXPECT_EQ(LocalCursor(), std::make_pair(1, 1));
    EraseLine();
    EXPECT_EQ(caller.NewBytes(), "");
}

TEST_F(Output, LocalOperationsPlaceAndColourTheLocalText) {
    const std::pair<std::pair<int, int>, int> colours[] = {
        {{14, 1}, 0x1E}, {{28, 0}, 0x8C}, {{7, 0}, 0x07}, {{23, 0}, 0x87}, {{15, 7}, 0x7F}};
    for (const auto& [colour, attribute] : colours) {
        SetLocalColor(colour.first, colour.second);
        WriteLocal("A", 0);
        EXPECT_EQ(CellAt(1, LocalCursor().second - 1).attribute, attribute) << colour.first;
    }
    LocateLocal(5, 4);
    TabLocal(10);
    EXPECT_EQ(LocalCursor(), std::make_pair(5, 10));
    TabLocal(6);
    EXPECT_EQ(LocalCursor(), std::make_pair(5, 10));
    WriteLocal("x", 1);
    EXPECT_EQ(LocalCursor(), std::make_pair(6, 1));
    WriteLocal("y", 2);
    EXPECT_EQ(LocalCursor(), std::make_pair(6, 2));
}

TEST_F(Output, LongOutputReachesTheCallerWhole) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    std::string text;
    for (int i = 0; i < 30000; ++i) text += static_cast<char>('a' + i % 26);
    Session.LocalTextOff = 1;
    OutputText(text);
    EXPECT_EQ(caller.NewBytes(), text);
}

// What a row of output left: the caller's bytes, the local main window's
// rows with their colours, and the counts and checks it touched.
struct RowOutcome {
    std::string sent;
    std::string screen;
    float lineCount;
    float lastWarning;
    std::string timeCheck;
    bool operator==(const RowOutcome&) const = default;
};

// A row printed one way or the other, from the same start: a remote caller
// who answers a More prompt, the page, the clock and the local text as the
// case sets them. A mark written locally after it shows the colour it left.
template <typename Print>
RowOutcome PrintRow(float lineCount, float logoffMinute, const std::string& timeCheck, int localTextOff, Print print) {
    StartLocalSession();
    Caller caller;
    EXPECT_TRUE(caller.Opened());
    caller.AnswerWhenShown("More [", "y");
    Session.PageMode = 1;
    Session.LineCount = lineCount;
    Session.LogoffMinute = logoffMinute;
    Session.TimeCheck = timeCheck;
    Session.LocalTextOff = static_cast<float>(localTextOff);
    print();
    WriteLocal("#", 0);
    RowOutcome outcome{caller.NewBytes(), "", Session.LineCount, Session.LastWarning, Session.TimeCheck};
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            outcome.screen += CellAt(row, column).character;
            outcome.screen += static_cast<char>(CellAt(row, column).attribute);
        }
    return outcome;
}

TEST_F(Output, ARowOfTextsPrintsAsItsTextsOneByOne) {
    struct Case {
        const char* name;
        std::vector<ColouredText> row;
        float lineCount, logoffMinute;
        const char* timeCheck;
        int localTextOff;
        const char* shown;  // what the caller must see on the way
    };
    const float hourLeft = 13 * 60, fiveLeft = 12 * 60 + 5;
    const std::vector<ColouredText> plain = {{"BOARD ONE ", 10}, {"555-0101 ", 15}, {"", 14}, {"mail", -5}};
    // A record's fields lie back to back in one buffer.
    const std::string_view fields = "one two @X0Cthree";
    const std::vector<ColouredText> backToBack = {
        {fields.substr(0, 4), 10}, {fields.substr(4, 4), 15}, {fields.substr(8), 11}};
    const Case cases[] = {
        {"plain texts", plain, 0, hourLeft, "Y", 0, "BOARD ONE "},
        {"a colour code", {{"one ", 10}, {"@X0Ctwo", 15}, {"three", 11}}, 0, hourLeft, "Y", 0, "[1;31;40mtwo"},
        {"a colour code in texts back to back", backToBack, 0, hourLeft, "Y", 0, "[1;31;40mthree"},
        {"one clock check skipped", plain, 0, fiveLeft, "N", 0, "minutes remaining."},
        {"a time warning due", plain, 0, fiveLeft, "Y", 0, "minutes remaining."},
        {"a full page", plain, 24, hourLeft, "Y", 0, "More ["},
        {"the local text off", {{"BOARD ONE ", 10}, {"555-0101", 13}}, 0, hourLeft, "Y", 1, "555-0101"},
    };
    for (const Case& c : cases) {
        const RowOutcome oneByOne = PrintRow(c.lineCount, c.logoffMinute, c.timeCheck, c.localTextOff, [&] {
            for (size_t at = 0; at < c.row.size(); ++at)
                PrintText(c.row[at].text, 0, at + 1 == c.row.size() ? 1 : 0, c.row[at].colour);
        });
        const RowOutcome asRow =
            PrintRow(c.lineCount, c.logoffMinute, c.timeCheck, c.localTextOff, [&] { PrintTexts(c.row, 1); });
        EXPECT_NE(oneByOne.sent.find(c.shown), std::string::npos) << c.name << ": " << oneByOne.sent;
        EXPECT_EQ(asRow.sent, oneByOne.sent) << c.name;
        EXPECT_TRUE(asRow == oneByOne) << c.name;
    }
}

TEST_F(Output, RowsPrintAsTheirRowsOneByOne) {
    struct Case {
        const char* name;
        std::vector<std::vector<ColouredText>> rows;
        float lineCount, logoffMinute;
        const char* timeCheck;
        int localTextOff;
        const char* shown;  // what the caller must see on the way
    };
    const float hourLeft = 13 * 60, fiveLeft = 12 * 60 + 5;
    std::vector<std::vector<ColouredText>> plain;
    const std::string names[] = {"ONE ", "TWO ", "THREE ", "FOUR ", "FIVE ", "SIX "};
    for (const std::string& name : names) plain.push_back({{name, 10}, {"555-0101 ", 15}, {"mail", 11}});
    std::vector<std::vector<ColouredText>> coded = plain;
    coded[2][1].text = "@X0C555-0101 ";
    std::vector<std::vector<ColouredText>> shortLast = plain;
    shortLast.back().pop_back();
    const Case cases[] = {
        {"plain rows", plain, 0, hourLeft, "Y", 0, "SIX "},
        {"a full page after four rows", plain, 20, hourLeft, "Y", 0, "More ["},
        {"a full page at once", plain, 24, hourLeft, "Y", 0, "More ["},
        {"a colour code in the third row", coded, 0, hourLeft, "Y", 0, "[1;31;40m555-0101"},
        {"one clock check skipped", plain, 0, fiveLeft, "N", 0, "minutes remaining."},
        {"a time warning due", plain, 0, fiveLeft, "Y", 0, "minutes remaining."},
        {"the local text off", plain, 0, hourLeft, "Y", 1, "FIVE "},
        {"a short last row", shortLast, 0, hourLeft, "Y", 0, "SIX "},
    };
    for (const Case& c : cases) {
        const RowOutcome oneByOne = PrintRow(c.lineCount, c.logoffMinute, c.timeCheck, c.localTextOff, [&] {
            for (const std::vector<ColouredText>& row : c.rows) PrintTexts(row, 1);
        });
        std::vector<ColouredText> all;
        for (const std::vector<ColouredText>& row : c.rows) all.insert(all.end(), row.begin(), row.end());
        const RowOutcome asRows = PrintRow(c.lineCount, c.logoffMinute, c.timeCheck, c.localTextOff,
                                           [&] { PrintRows(all, c.rows[0].size()); });
        EXPECT_NE(oneByOne.sent.find(c.shown), std::string::npos) << c.name << ": " << oneByOne.sent;
        EXPECT_EQ(asRows.sent, oneByOne.sent) << c.name;
        EXPECT_TRUE(asRows == oneByOne) << c.name;
    }
}

void ShowLocalScreenAtExit() {
    for (int row = 1; row <= 23; ++row) std::fprintf(stderr, "%s\n", LocalRow(row).c_str());
    std::fprintf(stderr, "rate %d\n", static_cast<int>(Session.BaudRate));
}

TEST_F(Output, ALostCarrierEndsTheCallAfterTheText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Caller caller;
            caller.HangUp();
            while (ModemStatus() != 0) WaitForActivity(0.05);
            std::atexit(ShowLocalScreenAtExit);
            OutputText("last words");
        },
        ::testing::ExitedWithCode(0), "last words\nCarrier Dropped\\.\\.\\.\n(.|\n)*rate 1\n");
}

}  // namespace
