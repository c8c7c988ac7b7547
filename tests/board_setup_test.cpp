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
    }
}

}  // namespace
}  // namespace door_test
