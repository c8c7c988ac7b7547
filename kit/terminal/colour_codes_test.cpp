/*
 * Checks the colour codes from three sides: the escape sequences as strings, the attributes of
 * cells on the local screen, and the bytes that reach a connected caller. Each test starts from a
 * fresh local session, so text lands from row 1, column 1, and the colours in Session are known. A
 * cell's attribute holds the background in its high four bits and the foreground in its low four,
 * with the top bit also serving for blink.
 */
#include "kit/terminal/colour_codes.h"

#include <gtest/gtest.h>

#include "kit/terminal/output.h"
#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;

const std::string Esc = "\x1b";

class ColourCodes : public ::testing::Test {
protected:
    void SetUp() override { StartLocalSession(); }
};

TEST_F(ColourCodes, AnsiColorSwapsRedAndBlueAndMarksBrightForegrounds) {
    EXPECT_EQ(AnsiColor(14, 1), Esc + "[1;33;44m");
    EXPECT_EQ(AnsiColor(7, 0), Esc + "[0;37;40m");
    EXPECT_EQ(AnsiColor(15, 7), Esc + "[1;37;47m");
    EXPECT_EQ(AnsiColor(0, 0), Esc + "[0;30;40m");
    EXPECT_EQ(AnsiColor(12, 4), Esc + "[1;31;41m");
    // Indexed by PC colour: 1 gives 34 and 4 gives 31, because PC and ANSI numbering swap red and
    // blue. From 8 up the number comes back as it is.
    const int expected[] = {30, 34, 32, 36, 31, 35, 33, 37};
    for (int color = 0; color < 8; ++color) EXPECT_EQ(AnsiColorNumber(color), expected[color]) << color;
    EXPECT_EQ(AnsiColorNumber(8), 8);
    EXPECT_EQ(AnsiColorNumber(31), 31);
}

TEST_F(ColourCodes, AnsiColorWritesNumbersBeyondThePcColoursAsTheyStand) {
    // 17 loses 8 for brightness and leaves 9, which is written as it stands. A background outside
    // 0 to 7 still gets its 10: 8 becomes 18, and -1 becomes 9.
    EXPECT_EQ(AnsiColor(17, 0), Esc + "[1;9;40m");
    EXPECT_EQ(AnsiColor(18, 8), Esc + "[1;10;18m");
    EXPECT_EQ(AnsiColor(14, 9), Esc + "[1;33;19m");
    EXPECT_EQ(AnsiColor(-1, -1), Esc + "[0;-1;9m");
    EXPECT_EQ(AnsiColor(99, 89), Esc + "[1;91;99m");
    EXPECT_EQ(AnsiColor(120, 95), Esc + "[1;112;105m");
}

TEST_F(ColourCodes, SetColorGivesTheCallersSequenceAndColoursTheLocalScreen) {
    struct Case {
        float graphics, blink, reverse;
        std::string sequence;
        int localAttribute;
    };
    // All cases set 14 on 1, which is 0x1E locally. Blink adds 0x80 and gives 0x9E; reverse puts 0
    // on 14 and gives 0xE0.
    const Case cases[] = {
        {1, 0, 0, Esc + "[1;33;44m", 0x1E},
        {2, 0, 0, Esc + "[1;33;44m", 0x1E},
        {0, 0, 0, "", 0x1E},  // no graphics: nothing for the caller, colour locally
        {1, 1, 0, Esc + "[1;33;44m" + Esc + "[5m", 0x9E},
        {1, 0, 1, Esc + "[1;33;44m" + Esc + "[7m", 0xE0},  // black on the chosen colour
    };
    for (const Case& c : cases) {
        // A new session for each case, so that the "A" lands in the first cell again and no flag
        // is carried over.
        StartLocalSession();
        Session.GraphicsMode = c.graphics;
        Session.BlinkFlag = c.blink;
        Session.ReverseFlag = c.reverse;
        // Old content shows that SetColor replaces the string, also when the result is empty.
        std::string sequence = "old";
        SetColor(sequence, 14, 1);
        EXPECT_EQ(sequence, c.sequence);
        WriteLocal("A", 0);
        EXPECT_EQ(CellAt(1, 1).attribute, c.localAttribute) << sequence;
        EXPECT_EQ(Session.CurrentFg, 14);
        EXPECT_EQ(Session.CurrentBg, 1);
    }
}

TEST_F(ColourCodes, KeepColourLeavesEverythingAsItWas) {
    Session.CurrentFg = 3;
    WindowSetAttribute(1, 0x03);
    std::string sequence = "before";
    // The 6 must be ignored too: with -5 as foreground the background stays 0.
    SetColor(sequence, -5, 6);
    EXPECT_EQ(sequence, "before");
    EXPECT_EQ(Session.CurrentFg, 3);
    EXPECT_EQ(Session.CurrentBg, 0);
    WriteLocal("A", 0);
    EXPECT_EQ(CellAt(1, 1).attribute, 0x03);
}

TEST_F(ColourCodes, StripCodesLeavesWhatTheCallerSees) {
    Session.UserName = "Ann Lee";
    const std::pair<std::string, std::string> cases[] = {
        {"@X0EHELLO@X1F", "HELLO"},
        {"@Xb@Xi@XnA", "A"},
        {"@Xb0", "0"},  // a blink code, then a printed 0
        {"a@@b", "ab"},
        {"x@ y", "xy"},  // a lone "@" takes the next character along
        {"end@", "end"},
        {"@X", ""},
        {"@X1", ""},
        {"Hi @USER@!", "Hi Ann Lee!"},
        {"@user@x", "x"},  // lower case is no macro: the stretch is dropped
        {"@xb@", ""},      // "@x" is no colour code but the start of a macro
        {"@xb", "b"},
        {"@USER@@USER@", "Ann LeeAnn Lee"},
    };
    for (const auto& [text, visible] : cases) EXPECT_EQ(StripCodes(text), visible) << text;
}

TEST_F(ColourCodes, CodesColourTheLocalCells) {
    // The last code has no text behind it, so it colours no cell; its effect shows only in
    // Session, as background 9 and foreground 0.
    OutputText("@X0EA@X4Eb@X8Cc@X1Fd@X9");
    EXPECT_EQ(LocalRow(1), "Abcd");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0E);
    EXPECT_EQ(CellAt(1, 2).attribute, 0x4E);
    EXPECT_EQ(CellAt(1, 3).attribute, 0x8C);  // a background digit above 7 blinks locally
    EXPECT_EQ(CellAt(1, 4).attribute, 0x1F);
    EXPECT_EQ(Session.CurrentFg, 0);  // a missing digit counts as 0
    EXPECT_EQ(Session.CurrentBg, 9);
}

TEST_F(ColourCodes, BlinkInverseAndNormalChangeOnlyTheLocalColour) {
    OutputText("@X1EA@XbB@XnC@XiD");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x1E);
    EXPECT_EQ(CellAt(1, 2).attribute, 0x9E);
    EXPECT_EQ(CellAt(1, 3).attribute, 0x1E);
    EXPECT_EQ(CellAt(1, 4).attribute, 0xE1 & 0xFF);  // 1 on 14: the blink bit and brown
    // Blink and inverse leave the stored colours alone, which is why C, after the normal code, is
    // back at 0x1E.
    EXPECT_EQ(Session.CurrentFg, 14);
    EXPECT_EQ(Session.CurrentBg, 1);
}

TEST_F(ColourCodes, TheCallerGetsSequencesOnlyWithGraphics) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    OutputText("@X0EAB@X4Ec@Xbd@Xne");
    // The normal code sends two sequences, the reset and then 14 on 4 again, as the reset alone
    // would lose the colour.
    EXPECT_EQ(caller.NewBytes(), Esc + "[1;33;40mAB" + Esc + "[1;33;41mc" + Esc + "[5md" + Esc + "[0m" + Esc +
                                     "[1;33;41me");
    Session.GraphicsMode = 0;
    OutputText("@X0EAB@X4Ec@Xbd@Xne@Xif");
    EXPECT_EQ(caller.NewBytes(), "ABcdef");
    // The local screen is always in colour: c in 14 on 4, f inverse.
    EXPECT_EQ(LocalRow(1), "ABcdeABcdef");
    // The second text starts at column 6, behind the five letters of the first, so its c is in
    // column 8 and its f in column 11.
    EXPECT_EQ(CellAt(1, 8).attribute, 0x4E);
    EXPECT_EQ(CellAt(1, 11).attribute, 0xE4);
}

}  // namespace
