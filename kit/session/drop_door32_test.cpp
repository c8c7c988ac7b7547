/*
 * Checks the DOOR32.SYS reader from the text of the file to an open caller line. Door32() builds
 * the file, PlaceDropFile puts it where the session looks, and ReadDoor32 runs the whole path:
 * check the lines, fill the session, choose the line, open it. Bad files end the program, so those
 * cases run in child processes and match the message. The tests of telnet and serial callers use a
 * real socket pair or a pseudo-terminal, and have to set the line source as well as the session,
 * because the two are kept apart.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "driver/caller/caller_stream.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_test_line.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/drop_test_support.h"

namespace {

// Eleven lines as boards write them; the line end is the board's.
std::string Door32(const std::string& commType, const std::string& handle, const std::string& lineEnd = "\r\n",
                   const std::string& emulation = "1") {
    const std::string lines[] = {commType, handle,      "115200",  "Mystic 1.12 A48", "17", "John Caller",
                                 "Night Owl", "30",     "45",      emulation,         "3"};
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

// Puts the line source back to the COM mapping before each test. It lives outside Session, so a
// line chosen by an earlier test would otherwise decide how the next caller is connected.
class Door32Test : public DropFileTest {
protected:
    void SetUp() override {
        DropFileTest::SetUp();
        ChooseCallerLine(CallerLineSource::ComMapping, "");
    }
};

TEST_F(Door32Test, FillsTheCallerFromEitherLineEnd) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        Session = SessionState{};
        PlaceDropFile("door32.sys", Door32("0", "0", lineEnd));
        ReadDoor32("", "");
        EXPECT_EQ(Session.BaudRate, 1);  // comm type 0: local
        EXPECT_EQ(Session.CommPort, 0);
        EXPECT_EQ(Session.UserName, "John Caller");
        EXPECT_EQ(Session.FirstName, "John");
        EXPECT_EQ(Session.UserAlias, "Night Owl");
        EXPECT_EQ(Session.UserRecordNumber, 17);
        EXPECT_EQ(Session.Security, 30);
        EXPECT_EQ(Session.GraphicsMode, 1);
        EXPECT_EQ(Session.NodeNumber, 3);
        EXPECT_EQ(Session.DataBits, 8);
        EXPECT_EQ(Session.LogoffMinute, 630 + 45);
        EXPECT_EQ(Session.BellFlag, 0);
    }
}

TEST_F(Door32Test, EmulationZeroIsNoGraphicsAndEveryOtherIsAnsi) {
    const std::pair<const char*, float> cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}};
    for (const auto& [emulation, graphics] : cases) {
        ParseDoor32(SplitDropFileLines(Door32("0", "0", "\r\n", emulation)));
        EXPECT_EQ(Session.GraphicsMode, graphics) << emulation;
    }
}

TEST_F(Door32Test, MalformedLinesAreNamed) {
    const struct {
        std::size_t line;
        const char* text;
        const char* problem;
    } cases[] = {
        {1, "3", "line 1: comm type 0 (local), 1 (serial) or 2 (telnet) expected, \"3\" found"},
        {1, "", "line 1: a number (comm type) expected, \"\" found"},
        {2, "COM1", "line 2: a number (comm or socket handle) expected, \"COM1\" found"},
        {8, "high", "line 8: a number (security level) expected, \"high\" found"},
        {9, "-5", "line 9: a number (minutes left) expected, \"-5\" found"},
        {11, "", "line 11: a number (node number) expected, \"\" found"},
    };
    for (const auto& c : cases) {
        // Handle 5 need not be open here: Door32Problem looks at the text alone, and the
        // descriptor is tested later, in ChooseLine.
        DropFileLines file = SplitDropFileLines(Door32("2", "5"));
        // Lines count from 1, the vector from 0.
        file.lines[c.line - 1] = c.text;
        EXPECT_EQ(Door32Problem(file), c.problem);
    }
    EXPECT_EQ(Door32Problem(SplitDropFileLines(Door32(" 2 ", "5"))), "") << "blanks around a number are no fault";
}

TEST_F(Door32Test, ShortOrMalformedFileEndsTheProgramAndStaysAsItWas) {
    // The first five lines take 35 characters with their line ends, so 40 cuts the sixth after
    // "John " and six lines are found.
    const std::string shortFile = Door32("2", "5").substr(0, 40);
    PlaceDropFile("DOOR32.SYS", shortFile);
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                "too short: 11 lines expected, 6 found");
    PlaceDropFile("DOOR32.SYS", Door32("7", "5"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                "line 1: comm type 0 \\(local\\), 1 \\(serial\\) or 2 \\(telnet\\) expected");
    // 999 passes the check of the lines as a number and is refused only when fcntl finds no such
    // descriptor.
    PlaceDropFile("DOOR32.SYS", Door32("2", "999"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                "line 2: socket handle 999 is not open!");
    // Serial ports run from 1 to 16, so handle 0 names none, and no LINE= stands in for it.
    PlaceDropFile("DOOR32.SYS", Door32("1", "0"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                "line 2: COM port 0 unknown: name the line with LINE=!");
    EXPECT_EQ(DropFileNow(), Door32("1", "0"));
}

// What DROP= may name that is no drop file ends the program at once, with the
// file named; the alarm ends a door that would read, or wait, for ever.
TEST_F(Door32Test, AFileTooLargeOrNotRegularIsRefusedAtOnce) {
    const std::string sparse = directory_ + "/DOOR32.SYS";
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);  // 1 GiB of nothing, at once
    close(fd);
    const std::string fifo = directory_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A death test runs the test again from the start: the scratch directory is another.
    const struct {
        std::string path, shown, problem;
    } cases[] = {
        {sparse, ".*/DOOR32.SYS", "it is larger than 64 KiB"},
        {"/dev/zero", "/dev/zero", "it is not a regular file"},
        {fifo, ".*/fifo", "it is not a regular file"},
    };
    // /dev/zero has no end, and opening a FIFO for reading normally waits for a writer. If the
    // reader hung on either, the alarm would kill the child by signal, and the expected exit code
    // 1 would not appear.
    for (const auto& c : cases) {
        Session.DropFilePath = c.path;
        EXPECT_EXIT((alarm(10), PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                    "Could not read \\( " + c.shown + " \\): " + c.problem + "!");
    }
    // 64 KiB is still a drop file; the lines past the eleventh are not read.
    PlaceDropFile("DOOR32.SYS", Door32("0", "0") + std::string(64 * 1024 - Door32("0", "0").size(), ' '));
    // The blanks fill the file to exactly 65536 bytes and form a twelfth line. Exit code 7 is
    // reached only if ReadDoor32 returns; a refused file ends with 1.
    EXPECT_EXIT((alarm(10), ReadDoor32("", ""), std::exit(7)), ::testing::ExitedWithCode(7), "");
}

TEST_F(Door32Test, TelnetCallerIsOnTheSocketWhoseHandleTheFileGives) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // pair[1] is the door's end, inherited through the file; pair[0] plays the caller.
    const std::string file = Door32("2", std::to_string(pair[1]));
    PlaceDropFile("DOOR32.SYS", file);
    ReadDoor32("", "");
    EXPECT_EQ(Session.BaudRate, 115200);
    EXPECT_EQ(CallerLineChosen(), CallerLineSource::DropFile);
    EXPECT_TRUE(CallerTelnet());
    EXPECT_EQ(ComWrite(1, "hello"), 0);
    // The telnet opening (IAC WILL ECHO ...) comes first.
    std::string got;
    char buffer[256];
    // A stream may deliver the telnet opening and the text in pieces, so reading goes on until the
    // text is complete. An end of file or an error fails the test instead of looping.
    while (!got.ends_with("hello")) {
        const ssize_t n = read(pair[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got.substr(0, 3), "\xFF\xFB\x01");
    EXPECT_EQ(ComClose(1), 0);
    EXPECT_EQ(DropFileNow(), file) << "DOOR32.SYS has no write-back";
    close(pair[0]);
    close(pair[1]);
}

TEST_F(Door32Test, TerminalHandedOverSpeaksNoTelnet) {
    // A board that runs the door on a terminal and speaks telnet itself
    // writes comm type 2 with the terminal's descriptor, or -1 beside LINE=.
    TestPty line;
    ASSERT_FALSE(line.path.empty());
    // The same comm type 2 as for a socket, but the descriptor is a terminal, and that alone turns
    // telnet off.
    PlaceDropFile("DOOR32.SYS", Door32("2", std::to_string(line.slave)));
    ReadDoor32("", "");
    EXPECT_FALSE(CallerTelnet());
    EXPECT_EQ(ComClose(1), 0);

    // ReadDoor32 above left the source at DropFile, so the named line is set up anew, both in the
    // driver and as the chosen source.
    Session = SessionState{};
    ComUseLine(line.path);
    ChooseCallerLine(CallerLineSource::CommandLine, line.path);
    // -1 passes here because ChooseLine returns for a named line before it tests the handle, with
    // CommPort already at 1.
    PlaceDropFile("DOOR32.SYS", Door32("2", "-1"));
    ReadDoor32("", "");
    EXPECT_EQ(Session.CommPort, 1);
    EXPECT_FALSE(CallerTelnet());
    EXPECT_EQ(ComClose(1), 0);

    // Without a named line, -1 is no socket to talk on.
    ChooseCallerLine(CallerLineSource::ComMapping, "");
    PlaceDropFile("DOOR32.SYS", Door32("2", "-1"));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadDoor32("", "")), ::testing::ExitedWithCode(1),
                "line 2: socket handle -1 is not open");
}

TEST_F(Door32Test, SerialCallerIsOnTheComPortOfTheHandleUnlessALineIsNamed) {
    TestPty line;
    ASSERT_FALSE(line.path.empty());
    ComUseLine(line.path);
    ChooseCallerLine(CallerLineSource::CommandLine, line.path);
    PlaceDropFile("DOOR32.SYS", Door32("1", "4"));
    ReadDoor32("", "");
    EXPECT_EQ(Session.CommPort, 1) << "the named line, whatever the handle says";
    const termios settings = line.Settings();
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B115200));
    EXPECT_EQ(ComClose(1), 0);

    // Without a named line the handle is the COM port, and the device is told.
    ChooseCallerLine(CallerLineSource::ComMapping, "");
    Session = SessionState{};
    // Only the driver is pointed at the pseudo-terminal. The source stays ComMapping, so the
    // message still names the device worked out from port 4, /dev/ttyS3.
    ComUseLine(line.path);  // stands in for /dev/ttyS3, which the test machine may lack
    PlaceDropFile("DOOR32.SYS", Door32("1", "4"));
    ReadDoor32("", "");
    EXPECT_EQ(Session.CommPort, 4);
    EXPECT_NE(LocalScreenText().find("No LINE= given: the caller's line is /dev/ttyS3 (COM4)"), std::string::npos)
        << LocalScreenText();
    // The port to close is now 4, the handle from the file, not the 1 of a named line.
    EXPECT_EQ(ComClose(4), 0);
}

}  // namespace
