// The door started the way Linux boards start it: the drop file's path or its
// node directory on the command line, DOOR32.SYS with a socket handle, and a
// line named on the command line whatever the drop file says.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/door_test_support.h"

namespace door_test {
namespace {

constexpr double Patience = 30;

std::string Lines(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

std::string Door32Sys(int commType, int handle, const std::string& lineEnd) {
    return Lines({std::to_string(commType), std::to_string(handle), "38400", "Mystic 1.12 A48", "17", "John Caller",
                  "Night Owl", "30", "45", "1", "3"},
                 lineEnd);
}

std::string DoorSys(const std::string& port) {
    return Lines({port,  "38400", "8", "2", "N",  "Y", "N", "N", "N", "JOHN CALLER", "SOMEWHERE",
                  "555", "555",   "PW", "10", "5", "12/01/26", "3600", "60", "GR", "23", "N", "1", "1",
                  "12/31/99", "42", "Z", "0", "0", "0", "0"},
                 "\r\n");
}

class BoardSetupTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        WriteList(Named({"HARBOUR LIGHT"}));
    }
    // The caller sees the menu, quits, and the call ends as it should.
    void CallerQuits(CallerLine& line, PtyProgram& door) {
        ASSERT_TRUE(line.Screen().WaitForText("Select =>", Patience));
        line.Type("5\r");
        const ExitStatus end = door.WaitForExit(Patience);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(line.Screen().WaitForText("Thanks for using Tarvell", 5));
    }
};

TEST_F(BoardSetupTest, NodeDirectoryOnTheCommandLineWithALowerCaseDoor32OnASocket) {
    std::filesystem::create_directory(Path("node3"));
    CallerLine line(CallerLine::Kind::Socket);
    const std::string door32 = Door32Sys(2, line.InheritedFd(), "\n");
    WriteFile("node3/door32.sys", door32);
    WriteFile("node3/dorinfo3.def", "not read: DOOR32.SYS comes first\n");
    PtyProgram& door = Start({"door.cfg", "DROP=" + Path("node3"), "NODE=3"}, &line);
    CallerQuits(line, door);
    EXPECT_EQ(ReadFile("node3/door32.sys"), door32) << "DOOR32.SYS is left as the board wrote it";
}

TEST_F(BoardSetupTest, DropFileOnTheCommandLineWinsOverTheConfigurationFile) {
    CallerLine line(CallerLine::Kind::Socket);
    WriteFile("DOOR32.SYS", Door32Sys(2, line.InheritedFd(), "\r\n"));
    PtyProgram& door = Start({"door.cfg", "drop=" + Path("DOOR32.SYS")}, &line);
    CallerQuits(line, door);
}

TEST_F(BoardSetupTest, NamedLineMakesALocalDropFileRemote) {
    for (const char* port : {"COM0:", "COM0"}) {
        SCOPED_TRACE(port);
        CallerLine line(CallerLine::Kind::Socket);
        WriteFile("DOOR.SYS", DoorSys(port));
        PtyProgram& door = Start({"door.cfg", "DROP=" + Path("DOOR.SYS"), line.LineOption()}, &line);
        CallerQuits(line, door);
    }
}

// The lines of the call log after the stamp ("2026-12-25 06:41:07 node 3 pid 4711: ").
std::vector<std::string> LoggedEvents(const std::string& log) {
    std::vector<std::string> events;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log.substr(start, end - start);
        const std::size_t text = line.find(": ");
        events.push_back(text == std::string::npos ? "unstamped: " + line : line.substr(text + 2));
    }
    return events;
}

TEST_F(BoardSetupTest, CallLogTellsTheStartTheChangesAndTheEnd) {
    std::filesystem::create_directory(Path("node3"));
    CallerLine line(CallerLine::Kind::Socket);
    const int handle = line.InheritedFd();  // the harness forgets it once the door has it
    WriteFile("node3/DOOR32.SYS", Door32Sys(2, handle, "\r\n"));
    PtyProgram& door = Start({"door.cfg", "DROP=" + Path("node3")}, &line);
    ASSERT_TRUE(line.Screen().WaitForText("Select =>", Patience));
    line.Type("2\r");
    const std::pair<const char*, const char*> answers[] = {
        {"What is the BBS Name?", "NIGHT HARBOR"},   {"What is the BBS Phone Number?", "555-0123"},
        {"What is the highest Baud Rate?", "9600"}, {"What Software is this BBS running?", "MAX"},
        {"Highlights or Comments", "Files"},
    };
    for (const auto& [question, answer] : answers) {
        ASSERT_TRUE(line.Screen().WaitForText(question, Patience));
        line.Type(std::string(answer) + "\r");
    }
    // The menu follows at once: the message is looked for in what arrived.
    ASSERT_TRUE(line.Screen().WaitUntil(
        [&] { return line.Screen().Received().find("BBS has been added!") != std::string::npos; }, Patience));
    ASSERT_TRUE(line.Screen().WaitForText("Select =>", Patience));
    CallerQuits(line, door);
    const std::string stamp = ReadFile("tarvell.log").substr(0, 31);
    EXPECT_TRUE(stamp.ends_with(" node 3 pid ")) << stamp;
    const std::vector<std::string> expected = {
        "call start: John Caller, line FD:" + std::to_string(handle) + " at 38400 bps, drop file " +
            Path("node3") + "/DOOR32.SYS (DOOR32)",
        "John Caller added \"NIGHT HARBOR\"",
        "call end: the caller quit, 0 minutes used",
    };
    EXPECT_EQ(LoggedEvents(ReadFile("tarvell.log")), expected);
}

// What ended the call is still on the sysop's terminal once the door has
// given back the normal screen, and in the log.
TEST_F(BoardSetupTest, WhatEndedTheCallStaysOnTheSysopsTerminal) {
    PtyProgram& door = LogIn("ADA QUILL");
    door.Press(Key::F8);
    const ExitStatus end = door.WaitForExit(Patience);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(door.Screen().AlternateScreen());
    EXPECT_TRUE(door.WaitForText("Tarvell: call ended: the sysop sent the caller back", 2));
    const std::vector<std::string> events = LoggedEvents(ReadFile("tarvell.log"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "call start: ADA QUILL, local");
    EXPECT_EQ(events[1], "call end: the sysop sent the caller back, 0 minutes used");
}

TEST_F(BoardSetupTest, StartUpFailuresEndWithOneAndTheirMessage) {
    std::filesystem::create_directory(Path("empty"));
    std::filesystem::create_directory(Path("broken"));
    WriteFile("broken/DOOR32.SYS", Door32Sys(2, 77, "\n"));
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"door.cfg", "DROP=" + Path("empty")}, "No drop file in ( " + Path("empty") + " )!"},
        {{"door.cfg", "DROP=" + Path("broken")},
         "Drop file ( " + Path("broken") + "/DOOR32.SYS ) line 2: socket handle 77 is not open!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        PtyProgram& door = Start(c.arguments);
        const ExitStatus end = door.WaitForExit();
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 1);
        // A long path wraps at the right edge: the rows are read as one text.
        EXPECT_TRUE(door.Screen().WaitUntil(
            [&] {
                std::string text = door.Screen().Text();
                std::erase(text, '\n');
                return text.find(c.message) != std::string::npos;
            },
            2))
            << door.Screen().Text();
        const std::vector<std::string> events = LoggedEvents(ReadFile("tarvell.log"));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "start-up failed: " + c.message);
    }
}

}  // namespace
}  // namespace door_test
