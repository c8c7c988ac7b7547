#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_test_line.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/drop_test_support.h"
#include "tests/support/other_user.h"

namespace {

// Puts one text in place of another throughout. The search goes on behind the inserted text, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty: find would match it again and again and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class DoorSysTest : public DropFileTest {
protected:
    // The fixture read, and the call at 10:50 with an hour from 10:30.
    void ReadFixtureForWriteBack() {
        PlaceDropFile("DOOR.SYS", Fixture("door.sys"));
        ParseDoorSys(SplitDropFileLines(DropFileNow()));
        Session.LogoffMinute = 630 + 60;
        Session.CallStartDay = CallDay;
        Session.BellFlag = 0;
        Session.NumTimesOn = 43;
        SetFakeTime(TenFifty, CallDay);
    }
};

TEST_F(DoorSysTest, ReadsEveryLineAsOneItem) {
    Session.DataBits = 8;
    EXPECT_EQ(ParseDoorSys(SplitDropFileLines(Fixture("door.sys"))), 60);
    EXPECT_EQ(Session.CommPort, 2);
    EXPECT_EQ(Session.BaudRate, 19200);  // line 5 "Y": the modem is locked
    EXPECT_EQ(Session.DataBits, 7);
    EXPECT_EQ(Session.NodeNumber, 3);
    EXPECT_EQ(Session.DisplayOn, -1);
    EXPECT_EQ(Session.PrinterOn, 0);
    EXPECT_EQ(Session.BellFlag, -1);
    EXPECT_EQ(Session.CallerAlarm, 0);
    EXPECT_EQ(Session.UserName, "SMITH, JOHN");
    // The comma stays with the first word; the name is not turned round to "JOHN".
    EXPECT_EQ(Session.FirstName, "SMITH,");
    // Fixed text fields are compared with their padding: a short text is filled with blanks up to
    // the width of the field.
    EXPECT_EQ(Session.City.Str(), "SPRINGFIELD, IL         ");
    EXPECT_EQ(Session.HomePhone.Str(), "555-123-4567 ");
    EXPECT_EQ(Session.DataPhone.Str(), "555-987-6543 ");
    EXPECT_EQ(Session.Password.Str(), "SECRET      ");
    EXPECT_EQ(Session.Security, 110);
    EXPECT_EQ(Session.NumTimesOn, 42);
    EXPECT_EQ(Session.LastDateOn.Str(), "01/15/94            ");
    EXPECT_EQ(Session.GraphicsMode, 1);
    EXPECT_EQ(Session.PageLength, 23);
    EXPECT_EQ(Session.ExpertFlag.Str(), "Y");
    EXPECT_EQ(Session.Conferences.Str(), "1,2,3" + std::string(45, ' '));
    EXPECT_EQ(Session.Conference, 2);
    EXPECT_EQ(Session.ExpirationDate.Str(), "12/31/99  ");
    EXPECT_EQ(Session.UserRecordNumber, 117);
    EXPECT_EQ(Session.Protocol.Str(), "Z    ");
    EXPECT_EQ(Session.UpFiles, 5);
    EXPECT_EQ(Session.DlFiles, 7);
    EXPECT_EQ(Session.DlBytes, 123456);
    EXPECT_EQ(Session.ByteLimit, 2048);
}

TEST_F(DoorSysTest, PortRateAndGraphicsLines) {
    struct Case {
        std::size_t line;
        const char* text;
        int32_t baudRate;
        float commPort;
        float graphicsMode;
    };
    const Case cases[] = {
        {1, "COM0:", 1, 0, 1},  // local whatever the rate line says
        {5, "N", 2400, 2, 1},
        {2, "38400", 19200, 2, 1},
        {20, "NG", 19200, 2, 0},
        {20, "7E", 19200, 2, 0},
        {1, "\"COM1:\"", 19200, 1, 1},
    };
    for (const auto& c : cases) {
        // A fresh session is needed for each row: ParseDoorSys leaves a BaudRate of 1 alone, so
        // after the COM0 row all later ones would count as local.
        Session = SessionState{};
        ParseDoorSys(FixtureWithLine("door.sys", c.line, c.text));
        EXPECT_EQ(Session.BaudRate, c.baudRate) << c.line << " " << c.text;
        EXPECT_EQ(Session.CommPort, c.commPort) << c.line << " " << c.text;
        EXPECT_EQ(Session.GraphicsMode, c.graphicsMode) << c.line << " " << c.text;
    }
    // A quote that is never closed takes the rest of the line, comma included. The 15 characters
    // "555-1234, EXT 5" are then cut to the 13 the field holds.
    ParseDoorSys(FixtureWithLine("door.sys", 12, "  \"555-1234, EXT 5"));
    EXPECT_EQ(Session.HomePhone.Str(), "555-1234, EXT");
}

TEST_F(DoorSysTest, RemoteCallersPortIsOpenedWithTheFilesSettings) {
    TestPty line;
    ASSERT_FALSE(line.path.empty());
    // The port must be pointed at the pseudo-terminal before the drop file is read, because
    // reading it for a remote caller opens the port.
    ComUseLine(line.path);
    PlaceDropFile("DOOR.SYS", Fixture("door.sys"));
    ReadLineDropFile("DOORSYS", "", "");
    const termios settings = line.Settings();
    // A pseudo-terminal keeps 8 bits without parity whatever it is told, so
    // only the rate shows on the line; the framing comes from DataBits.
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B19200));
    EXPECT_EQ(Session.DataBits, 7);
    EXPECT_EQ(Session.LogoffMinute, 630 + 60);
    // The port number is the 2 from the fixture's COM2.
    EXPECT_EQ(ComClose(2), 0);
}

// Only the bell flag, the calls and the time left changed.
TEST_F(DoorSysTest, WritesBackTheChangedLinesAndKeepsEveryOther) {
    ReadFixtureForWriteBack();
    WriteDoorSys();
    EXPECT_EQ(DropFileNow(), Fixture("door_written.sys"));
}

// A board that reads the file back after the call (Synchronet does) gets
// every line the door did not change as it wrote it, byte for byte, and a
// changed number in its own form.
TEST_F(DoorSysTest, ABoardsFileComesBackAsItWroteIt) {
    const std::string written = Fixture("door_board.sys");
    PlaceDropFile("DOOR.SYS", written);
    ParseDoorSys(SplitDropFileLines(written));
    Session.LogoffMinute = 630 + 60;
    Session.CallStartDay = CallDay;
    SetFakeTime(TenFifty, CallDay);
    WriteDoorSys();
    const DropFileLines before = SplitDropFileLines(written);
    const DropFileLines after = SplitDropFileLines(DropFileNow());
    EXPECT_EQ(after.lineEnd, "\n");
    // The count is compared first, since the loop below runs only over the board's lines and would
    // not notice lines added at the end.
    ASSERT_EQ(after.lines.size(), before.lines.size());
    for (std::size_t n = 1; n <= before.lines.size(); ++n) {
        // The two time lines do change: 20 of the 60 minutes are gone at 10:50. They are checked
        // after the loop.
        if (n == 18 || n == 19) continue;
        EXPECT_EQ(after.Line(n), before.Line(n)) << "line " << n;
    }
    EXPECT_EQ(after.Line(18), "2400");
    EXPECT_EQ(after.Line(19), "40");
}

TEST_F(DoorSysTest, AChangedLineTakesTheBoardsForm) {
    // Each row puts a text on one line, parses the file, makes the change and names the line
    // expected after the write. A changed number keeps one blank on each side where the board had
    // any, so " 50 " becomes " -5 ". An unchanged field returns the old line whole, so "  555  "
    // keeps both blanks at each end. The lower-case rows count as changed because "y" and "gr" do
    // not match "Y" and "GR" when read.
    const struct {
        std::size_t line;
        const char* old;
        std::function<void()> change;
        const char* written;
    } cases[] = {
        {15, "50", [] { Session.Security = 60; }, "60"},
        {15, " 50 ", [] { Session.Security = -5; }, " -5 "},
        {15, "50 ", [] { Session.Security = 50; }, "50 "},  // unchanged: as it was
        {16, "12", [] { Session.NumTimesOn = 13; }, "13"},
        {10, "Bob Smith", [] { Session.UserName = "BOB SMITH"; }, "BOB SMITH"},
        {12, "555", [] { Session.HomePhone = "555-0100"; }, "555-0100"},
        {12, "  555  ", [] {}, "  555  "},
        {8, "y", [] { Session.BellFlag = -1; }, "Y"},  // read as no
        {8, "Y", [] { Session.BellFlag = 0; }, "N"},
        {20, "gr", [] { Session.GraphicsMode = 1; }, "GR"},  // read as no graphics
        {20, "GR", [] { Session.GraphicsMode = 0; }, "NG"},  // 8 data bits
    };
    for (const auto& c : cases) {
        // Flags have to start clear: the parser sets them on a "Y" but does not reset them on
        // other texts, so the bell set by one row would still be on in the next.
        Session = SessionState{};
        const DropFileLines file = FixtureWithLine("door_board.sys", c.line, c.old);
        PlaceDropFile("DOOR.SYS", JoinLines(file.lines, "\n"));
        ParseDoorSys(file);
        c.change();
        WriteDoorSys();
        EXPECT_EQ(SplitDropFileLines(DropFileNow()).Line(c.line), c.written) << c.line << " '" << c.old << "'";
    }
}

// The board's user owns the drop file; the door runs as another user.
TEST_F(DoorSysTest, WriteBackKeepsTheBoardsOwnerAndMode) {
    if (!other_user::Possible()) GTEST_SKIP() << "only root can act as another user";
    ReadFixtureForWriteBack();
    ASSERT_EQ(chmod(directory_.c_str(), 0777), 0);
    // The file belongs to user 0 and to the other user's group. With mode 0660 the door gets its
    // access through the group, not as the owner, and the write must leave all three as they are.
    ASSERT_EQ(chown(Session.DropFilePath.c_str(), 0, other_user::Gid), 0);
    ASSERT_EQ(chmod(Session.DropFilePath.c_str(), 0660), 0);
    EXPECT_EQ(other_user::Run([] {
                  WriteDoorSys();
                  return std::string();
              }),
              "");
    EXPECT_EQ(DropFileNow(), Fixture("door_written.sys"));
    EXPECT_EQ(other_user::OwnerAndMode(Session.DropFilePath), "0:65534 660");
}

TEST_F(DoorSysTest, LinefeedFileIsReadAndWrittenBackWithLinefeeds) {
    // COM0 makes the caller local. The line ends are replaced throughout, so the first one, which
    // sets the line end for the write-back, is a bare linefeed.
    const std::string lfFile = Replace(Replace(Fixture("door.sys"), "\r\n", "\n"), "COM2:", "COM0:");
    PlaceDropFile("DOOR.SYS", lfFile);
    ReadLineDropFile("DOORSYS", "", "");  // local: no port to open
    EXPECT_EQ(Session.BaudRate, 1);
    EXPECT_EQ(Session.UserName, "SMITH, JOHN");
    EXPECT_EQ(Session.ByteLimit, 2048);
    EXPECT_EQ(Session.LogoffMinute, 630 + 60);
    EXPECT_EQ(Session.TimeOn, "10:30");
    EXPECT_EQ(Session.CallStartDay, CallDay);
    EXPECT_EQ(Session.MinutesLeftNow, 60);

    // These are the changes ReadFixtureForWriteBack makes, so the same written fixture serves here
    // once it has had the same two replacements.
    Session.BellFlag = 0;
    Session.NumTimesOn = 43;
    SetFakeTime(TenFifty, CallDay);
    WriteDoorSys();
    EXPECT_EQ(DropFileNow(), Replace(Replace(Fixture("door_written.sys"), "\r\n", "\n"), "COM2:", "COM0:"));
}

// Leaving line 20 out would move every later line to another item.
TEST_F(DoorSysTest, DataBitsNeitherSevenNorEightStillWriteLine20) {
    PlaceDropFile("DOOR.SYS", Fixture("door.sys"));
    ParseDoorSys(SplitDropFileLines(DropFileNow()));
    Session.GraphicsMode = 0;
    WriteFileBytes(Session.DropFilePath, JoinLines(FixtureWithLine("door.sys", 3, "0").lines, "\r\n"));
    WriteDoorSys();
    const DropFileLines written = SplitDropFileLines(DropFileNow());
    // The 31 lines of the layout and the two extra lines of the fixture.
    ASSERT_EQ(written.lines.size(), 33u);
    EXPECT_EQ(written.Line(3), "0");
    EXPECT_EQ(written.Line(20), "NG");
    EXPECT_EQ(written.Line(21), "23");
    EXPECT_EQ(written.Line(32), "EXTRA LINE ONE");
}

TEST_F(DoorSysTest, ShortOrMissingFileEndsTheProgram) {
    Session.DropFilePath = directory_ + "/DOOR.SYS";
    // EXPECT_EXIT runs the calls in a child process and matches the message against its stderr, so
    // the screen has to be set to print there before the read ends the program. The parentheses
    // make both calls one macro argument.
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadLineDropFile("DOORSYS", "", "")), ::testing::ExitedWithCode(1),
                "Could not find \\( .*/DOOR.SYS \\)!");
    Session.DropFilePath = directory_;  // found, but no file to read
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadLineDropFile("DOORSYS", "", "")), ::testing::ExitedWithCode(1),
                "Could not read \\( .* \\): it is not a regular file!");
    const DropFileLines file = SplitDropFileLines(Fixture("door.sys"));
    PlaceDropFile("DOOR.SYS", JoinLines({file.lines.begin(), file.lines.begin() + 30}, "\r\n"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadLineDropFile("DOORSYS", "", "")), ::testing::ExitedWithCode(1),
                "too short: 31 lines expected, 30 found");
}

TEST_F(DoorSysTest, MissingOrShortFileAtClosingIsSkipped) {
    // Four lines are one fewer than WriteDoorSys asks for. At closing this only gives a message
    // and leaves the file alone, whereas the same fault at the start ends the program.
    PlaceDropFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\n");
    WriteDoorSys();
    EXPECT_EQ(DropFileNow(), "COM1:\r\n2400\r\n8\r\n1\r\n");
    EXPECT_NE(LocalScreenText().find("not updated: it has fewer than 5 lines"), std::string::npos)
        << LocalScreenText();

    // A file that has gone is not created again.
    std::filesystem::remove(Session.DropFilePath);
    WriteDoorSys();
    EXPECT_FALSE(std::filesystem::exists(Session.DropFilePath));
    EXPECT_NE(LocalScreenText().find("not updated: it is missing"), std::string::npos) << LocalScreenText();
}

}  // namespace
