/*
 * Checks ParseDorinfo and WriteDorinfo on a 12-line fixture, and the shared reading through
 * ReadLineDropFile. As in the code under test, all values pass through the global Session, so the
 * tests set, reset or change its fields around each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/drop_test_support.h"

namespace {

using DorinfoTest = DropFileTest;

TEST_F(DorinfoTest, ReadsNamePortAndRateLines) {
    Session.DataBits = 8;
    EXPECT_EQ(ParseDorinfo(SplitDropFileLines(Fixture("dorinfo1.def"))), 30);
    EXPECT_EQ(Session.UserName, "JOHN SMITH");
    EXPECT_EQ(Session.FirstName, "JOHN");
    EXPECT_EQ(Session.City.Str(), "SPRINGFIELD             ");
    EXPECT_EQ(Session.GraphicsMode, 2);
    EXPECT_EQ(Session.Security, 100);
    EXPECT_EQ(Session.NodeNumber, 1);
    EXPECT_EQ(Session.BellFlag, 0);
    EXPECT_EQ(Session.CallerAlarm, 0);

    struct Case {
        std::size_t line;
        const char* text;
        int32_t baudRate;
        float commPort;
        float dataBits;
    };
    const Case cases[] = {
        {5, "2400 BAUD,E,7,1", 2400, 1, 7},
        {5, "19200 BAUD,N,8,1", 19200, 1, 8},
        {5, "0 BAUD,N,8,1", 1, 0, 8},  // rate 0 is a local caller
        {5, "9600", 9600, 1, 8},       // no blank: the whole line is the rate
        {4, "COM2", 2400, 2, 7},
        {4, "COM0", 1, 0, 7},          // as COM0: in the other layouts
    };
    for (const auto& c : cases) {
        Session = SessionState{};
        Session.DataBits = 8;
        ParseDorinfo(FixtureWithLine("dorinfo1.def", c.line, c.text));
        EXPECT_EQ(Session.BaudRate, c.baudRate) << c.text;
        EXPECT_EQ(Session.CommPort, c.commPort) << c.text;
        EXPECT_EQ(Session.DataBits, c.dataBits) << c.text;
    }
}

TEST_F(DorinfoTest, LocalFileIsReadWithTheSharedEnding) {
    // Rate 0 makes the caller local, so no port is opened.
    PlaceDropFile("DORINFO1.DEF", JoinLines(FixtureWithLine("dorinfo1.def", 5, "0 BAUD,N,8,1").lines, "\n"));
    ReadLineDropFile("RBBS", "", "");
    EXPECT_EQ(Session.BaudRate, 1);
    EXPECT_EQ(Session.SysopName, "PAT SYSOP");
    EXPECT_EQ(Session.LogoffMinute, 630 + 30);
    EXPECT_EQ(Session.MinutesLeftNow, 30);
    EXPECT_EQ(Session.TimeOn, "10:30");
    EXPECT_EQ(Session.CurrentFg, 7);
}

TEST_F(DorinfoTest, WritesBackTwelveLinesWithTheFilesLineEnds) {
    PlaceDropFile("DORINFO1.DEF", Fixture("dorinfo1.def"));
    ParseDorinfo(SplitDropFileLines(DropFileNow()));
    Session.LogoffMinute = 630 + 30;
    Session.CallStartDay = CallDay;
    Session.Security = 120;
    SetFakeTime(TenFifty, CallDay);
    WriteDorinfo();
    EXPECT_EQ(DropFileNow(), Fixture("dorinfo1_written.def"));
}

TEST_F(DorinfoTest, ShortFileEndsTheProgram) {
    const DropFileLines file = SplitDropFileLines(Fixture("dorinfo1.def"));
    // Eleven of the twelve lines, one too few for the reader.
    PlaceDropFile("DORINFO1.DEF", JoinLines({file.lines.begin(), file.lines.begin() + 11}, "\n"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadLineDropFile("RBBS", "", "")), ::testing::ExitedWithCode(1),
                "too short: 12 lines expected, 11 found");
}

}  // namespace
