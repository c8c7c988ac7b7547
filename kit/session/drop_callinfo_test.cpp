/*
 * Checks how the lines of CALLINFO.BBS land in the session and how they go back to the board. The
 * parsing tests hand ParseCallinfo a fixture, whole or with one line replaced, and look at the
 * global Session afterwards. The write-back tests need a file on disk, because WriteCallinfo reads
 * the old drop file before it replaces it. The last test holds the two limits apart: reading
 * demands 29 lines, writing back only 7.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/drop_test_support.h"

namespace {

using CallinfoTest = DropFileTest;

TEST_F(CallinfoTest, ReadsTheCallersLines) {
    EXPECT_EQ(ParseCallinfo(SplitDropFileLines(Fixture("callinfo.bbs"))), 45);
    EXPECT_EQ(Session.UserName, "JOHN SMITH");
    EXPECT_EQ(Session.FirstName, "JOHN");
    EXPECT_EQ(Session.BaudRate, 2400);
    EXPECT_EQ(Session.CommPort, 2);
    EXPECT_EQ(Session.City.Str(), "SPRINGFIELD, IL         ");
    EXPECT_EQ(Session.Security, 50);
    EXPECT_EQ(Session.GraphicsMode, 1);
    EXPECT_EQ(Session.UserRecordNumber, 17);
    EXPECT_EQ(Session.CallinfoLine9, 3);
    EXPECT_EQ(Session.CallinfoLine10.Str(), "ABCDE");
    // The field comes back 50 characters long: the 3 of "1,2" and 47 blanks.
    EXPECT_EQ(Session.Conferences.Str(), "1,2" + std::string(47, ' '));
    EXPECT_EQ(Session.CallinfoLine14, 2.5);
    EXPECT_EQ(Session.ByteLimit, 5000);
    EXPECT_EQ(Session.DlBytes, 1234);
    EXPECT_EQ(Session.ExpertFlag.Str(), "Y");
    EXPECT_EQ(Session.CallinfoLine21.Str(), "LINE21TEXT");
    EXPECT_EQ(Session.NumTimesOn, 42);
    EXPECT_EQ(Session.CallinfoLine24, 9);
    EXPECT_EQ(Session.DlFiles, 7);
    EXPECT_EQ(Session.DataBits, 8);
    EXPECT_EQ(Session.NodeNumber, 1);
    EXPECT_EQ(Session.BellFlag, 0);
    EXPECT_EQ(Session.CallerAlarm, 0);
}

TEST_F(CallinfoTest, RateCodesLocalPortAndDataBits) {
    struct Case {
        std::size_t line;
        const char* text;
        int32_t baudRate;
        float commPort;
        float dataBits;
    };
    const Case cases[] = {
        {2, "0", 2400, 2, 8}, {2, "1", 300, 2, 8},    {2, "2", 1200, 2, 8},  {2, "3", 9600, 2, 8},
        {2, "5", 0, 2, 8},    {28, "LOCAL", 1, 0, 8}, {29, "COM1", 2400, 1, 8}, {27, "7", 2400, 2, 7},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh session: code 5 sets no rate, so the 9600 of the case before it
        // would still stand where 0 is expected.
        Session = SessionState{};
        ParseCallinfo(FixtureWithLine("callinfo.bbs", c.line, c.text));
        EXPECT_EQ(Session.BaudRate, c.baudRate) << c.line << " " << c.text;
        EXPECT_EQ(Session.CommPort, c.commPort) << c.line << " " << c.text;
        EXPECT_EQ(Session.DataBits, c.dataBits) << c.line << " " << c.text;
    }
    ParseCallinfo(FixtureWithLine("callinfo.bbs", 19, "NOVICE"));
    EXPECT_EQ(Session.ExpertFlag.Str(), "N");
}

TEST_F(CallinfoTest, WritesBackAndKeepsLine11AndEveryLineFrom29) {
    PlaceDropFile("CALLINFO.BBS", Fixture("callinfo.bbs"));
    ParseCallinfo(SplitDropFileLines(DropFileNow()));
    // ParseCallinfo starts no clock, so the end of the call is set by hand: 10:30 is minute 630,
    // plus 45 gives 675. At 10:35, minute 635, 40 are left.
    Session.LogoffMinute = 630 + 45;
    Session.CallStartDay = CallDay;
    SetFakeTime(TenThirty + 5 * 60, CallDay);  // 40 minutes left
    WriteCallinfo();
    EXPECT_EQ(DropFileNow(), Fixture("callinfo_written.bbs"));

    // A caller whose carrier was lost goes back as local.
    Session.BaudRate = 1;
    // This second write starts from the file the first one produced.
    WriteCallinfo();
    EXPECT_EQ(SplitDropFileLines(DropFileNow()).Line(28), "LOCAL");
}

TEST_F(CallinfoTest, ShortFileEndsTheProgramAndIsLeftAloneAtClosing) {
    const DropFileLines file = SplitDropFileLines(Fixture("callinfo.bbs"));
    PlaceDropFile("CALLINFO.BBS", JoinLines({file.lines.begin(), file.lines.begin() + 28}, "\r\n"));
    // EXPECT_EXIT matches standard error, so the child first arranges for its local screen to be
    // printed when it exits.
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadLineDropFile("WILDCAT", "", "")), ::testing::ExitedWithCode(1),
                "too short: 29 lines expected, 28 found");

    // Six lines are one fewer than the writer accepts, so the file must stay byte for byte.
    const std::string sixLines = JoinLines({file.lines.begin(), file.lines.begin() + 6}, "\r\n");
    PlaceDropFile("CALLINFO.BBS", sixLines);
    WriteCallinfo();
    EXPECT_EQ(DropFileNow(), sixLines);
    EXPECT_NE(LocalScreenText().find("fewer than 7 lines"), std::string::npos) << LocalScreenText();
}

}  // namespace
