/*
 * Checks that output reaches the caller's line and the sysop's window as it should, comparing the
 * exact bytes a simulated caller receives with the cells and cursor of the local screen. Much of
 * the behaviour hangs on Session fields that one call sets and a later one uses up, such as
 * CenterColumn, BlinkFlag and LineCount. Table tests therefore restart the session for each case
 * where such state would carry over. NewBytes is also called between steps, so that the next
 * comparison sees only what came after.
 */
#include "kit/terminal/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "kit/terminal/comm_port.h"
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
    // Moves on by one character, so overlapping matches would count. In a row of rub-outs the next
    // match begins three characters on, and none is counted twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(Output, ALocalSessionSendsNothingToTheLine) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // A rate of 1 marks a local session; the caller's line is open here only to show that nothing
    // arrives on it.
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
    // The screen was cleared and the word more erased again, so only the three line ends have
    // moved the cursor, from row 1 to row 4.
    EXPECT_EQ(LocalCursor(), std::make_pair(4, 1));
}

TEST_F(Output, PrintTextSendsColourTextBellAndLineEnds) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    PrintText("Hi", 1, 2, 14);
    // The order is fixed: colour, text, bell, then line ends. Colour 14 on black becomes 1;33;40.
    EXPECT_EQ(caller.NewBytes(), Esc + "[1;33;40mHi\a\r\n\r\n");
    EXPECT_EQ(LocalRow(1), "Hi");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0E);
    EXPECT_EQ(LocalCursor(), std::make_pair(3, 1));
    EXPECT_EQ(Session.LineCount, 2);
}

TEST_F(Output, EmptyTextStillSendsColourAndLineEndAndChecksTheClock) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // Five minutes after the time at which the test session starts, so the first check of the
    // clock brings a warning although there is no text to show.
    Session.LogoffMinute = 12 * 60 + 5;
    PrintText("", 0, 1, 10);
    const std::string sent = caller.NewBytes();
    // The escape character and the nine behind it are the colour sequence, which goes out before
    // the clock is checked.
    EXPECT_EQ(sent.substr(0, 10), Esc + "[1;32;40m");
    EXPECT_NE(sent.find("You have 5 minutes remaining."), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
    EXPECT_EQ(Session.LastWarning, 5);

    // A text that brings a warning follows it, in the warning's colour.
    Session.LastWarning = 0;
    PrintText("Z", 0, 0, 10);
    const std::string warned = caller.NewBytes();
    EXPECT_EQ(warned.substr(0, 10), Esc + "[1;32;40m");
    // The Z must come after the warning, because PrintText checks the time before it shows its
    // text.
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
    // The pair vanishes, and the single sign takes the character behind it along, which is why the
    // c is missing.
    EXPECT_EQ(caller.NewBytes(), "abd");
    EXPECT_EQ(LocalRow(1), "abd");
}

TEST_F(Output, MacroExpansionsAreShownAsTheyStand) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // A name that looks like a colour code. ShowMacro sends an expansion straight out instead of
    // reading it for codes again.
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
    // Twenty characters leave 60 columns, half of which is 30: from column 1 that takes 29 blanks,
    // and the text begins in column 30. For 79 and 80 characters the half rounds down to 0 and no
    // blanks are added.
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
        // Skips the dashes printed beforehand as well as the blanks; adding one turns the position
        // into a column.
        EXPECT_EQ(static_cast<int>(row.find_first_not_of(" -")) + 1, c.firstColumn) << c.text;
        EXPECT_EQ(Session.CenterColumn, 0);
    }
}

TEST_F(Output, BlinkingTextBlinksForTheCallerOnly) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    Session.BlinkFlag = 1;
    PrintText("Hot", 0, 0, 12);
    // The blink sequence goes out with the colour, ahead of the text, and the reset is added
    // behind the text by PrintText.
    EXPECT_EQ(caller.NewBytes(), Esc + "[1;31;40m" + Esc + "[5mHot" + Esc + "[0m");
    // The attribute is plain colour 12, without the blink bit 0x80.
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
        // NewLines looks at the count before adding to it. The 24th call still finds 23, which is
        // not above the limit, so the first 24 line ends pass without a prompt.
        for (int line = 0; line < 24; ++line) NewLines(1);
        const std::string page = caller.NewBytes();
        EXPECT_EQ(Occurrences(page, "\r\n"), 24);
        EXPECT_EQ(page.find('['), std::string::npos) << page;
        NewLines(1);  // the 25th line end: the page is full
        const std::string next = caller.NewBytes();
        if (c.prompt) {
            // The prompt, the caller's key, the prompt rubbed out, then the line end.
            const size_t prompt = next.find(c.prompt);
            // The prompts contain no small y, so the last one is the echo of the caller's key.
            const size_t key = next.rfind('y');
            ASSERT_NE(prompt, std::string::npos) << next;
            ASSERT_NE(key, std::string::npos) << next;
            const std::string rubOut = next.substr(key + 1);
            // Rub-outs are three bytes each and the line end is two, so a remainder of 2 means
            // nothing else was sent.
            EXPECT_EQ(rubOut.size() % 3, 2u);
            EXPECT_EQ(Occurrences(rubOut, "\b \b") * 3 + 2, static_cast<int>(rubOut.size()));
            EXPECT_EQ(rubOut.substr(rubOut.size() - 2), "\r\n");
        } else {
            EXPECT_EQ(next, "\r\n");
        }
        // The full page sets the count back to 0, with or without a prompt, and the line end that
        // followed is the first of the new page.
        EXPECT_EQ(Session.LineCount, 1);
        for (int line = 0; line < 5; ++line) NewLines(1);
        EXPECT_EQ(Session.LineCount, 6);
    }
}

TEST_F(Output, ClearScreenClearsBothScreensByClearMode) {
    // Mode 0 sends a form feed, mode 1 the current colour and then the clear and home sequences,
    // and mode 2 leaves the caller's screen alone.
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
        // Another window is current, so the test also shows that ClearScreen goes back to the main
        // one.
        Session.LocalWindow = 2;
        ClearScreen();
        EXPECT_EQ(caller.NewBytes(), sent);
        EXPECT_EQ(LocalRow(1), "");
        // The cleared cells take the current colours: background 4 and foreground 14 make 0x4E.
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
    // The cursor stands in column 7 behind the six letters, so going back to column 3 takes four
    // rub-outs.
    EXPECT_EQ(caller.NewBytes(), "\b \b\b \b\b \b\b \b");
    EXPECT_EQ(LocalRow(1), "ab");
    EXPECT_EQ(LocalCursor(), std::make_pair(1, 3));
    EraseLine();
    EXPECT_EQ(caller.NewBytes(), "\b \b\b \b");
    EXPECT_EQ(LocalCursor(), std::make_pair(1, 1));
    EraseLine();
    // In column 1 there is nothing to rub out, and no bytes are sent.
    EXPECT_EQ(caller.NewBytes(), "");
}

TEST_F(Output, LocalOperationsPlaceAndColourTheLocalText) {
    // Foregrounds from 16 up are the blinking ones: 28 is 12 with blink and gives 0x8C, 23 is 7
    // with blink and gives 0x87.
    const std::pair<std::pair<int, int>, int> colors[] = {
        {{14, 1}, 0x1E}, {{28, 0}, 0x8C}, {{7, 0}, 0x07}, {{23, 0}, 0x87}, {{15, 7}, 0x7F}};
    for (const auto& [color, attribute] : colors) {
        SetLocalColor(color.first, color.second);
        WriteLocal("A", 0);
        // The cursor has moved past the letter, so the cell to check is one column back.
        EXPECT_EQ(CellAt(1, LocalCursor().second - 1).attribute, attribute) << color.first;
    }
    LocateLocal(5, 4);
    TabLocal(10);
    EXPECT_EQ(LocalCursor(), std::make_pair(5, 10));
    // The cursor is already beyond column 6, and TabLocal does not move it backwards.
    TabLocal(6);
    EXPECT_EQ(LocalCursor(), std::make_pair(5, 10));
    WriteLocal("x", 1);
    EXPECT_EQ(LocalCursor(), std::make_pair(6, 1));
    // Only the value 1 ends the line; with 2 the cursor stays behind the y.
    WriteLocal("y", 2);
    EXPECT_EQ(LocalCursor(), std::make_pair(6, 2));
}

TEST_F(Output, LongOutputReachesTheCallerWhole) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    std::string text;
    for (int i = 0; i < 30000; ++i) text += static_cast<char>('a' + i % 26);
    // Keeps the long text off the local window, so the test concerns the caller's line alone.
    Session.LocalTextOff = 1;
    OutputText(text);
    EXPECT_EQ(caller.NewBytes(), text);
}

// Registered with atexit, so it runs after the farewell text is on the screen. It writes to
// stderr, where the death test looks for its pattern.
void ShowLocalScreenAtExit() {
    for (int row = 1; row <= 23; ++row) std::fprintf(stderr, "%s\n", LocalRow(row).c_str());
    std::fprintf(stderr, "rate %d\n", static_cast<int>(Session.BaudRate));
}

TEST_F(Output, ALostCarrierEndsTheCallAfterTheText) {
    // In this style the child runs the test program afresh up to this statement instead of going
    // on from a bare fork, which matters when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child waits until the lost carrier shows in ModemStatus before it prints. The text must
    // still appear ahead of the message, since ShowText looks at the carrier only after showing
    // it, and the rate must read 1 by the end.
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
