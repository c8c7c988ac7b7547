// Start-up of the real door: the command line, the configuration file and
// the messages that end the program before the menu.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/door_test_support.h"

namespace door_test {
namespace {

const char* const Example1 = "Example: DOOR DOORCONF.CFG        (for local or remote use)";
const char* const Example2 = "         DOOR DOORCONF.CFG LOCAL  (for local mode use)";

struct FatalCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // the first rows of the screen after the end
};

using DoorStartupTest = DoorTest;

TEST_F(DoorStartupTest, FatalMessagesStayReadableAfterTheEnd) {
    WriteFile("short.cfg", "/bbs/DOOR.SYS\nHarbour Light BBS\nAda\n");
    std::filesystem::create_directory(Path("folder.cfg"));
    const FatalCase cases[] = {
        {{}, {"No configuration file given!", Example1, Example2}},
        {{"LOCAL"}, {"Must still include a configuration file for local mode use!", Example1, Example2}},
        {{"local"}, {"Must still include a configuration file for local mode use!", Example1, Example2}},
        {{"LOCAL", "CONF.CFG"}, {"Configuration file ( LOCAL  ) not found!"}},
        {{"missing.cfg"}, {"Configuration file ( missing.cfg ) not found!"}},
        // Linux tells letter cases apart: the name is looked up as typed.
        {{"DOOR.CFG", "LOCAL"}, {"Configuration file ( DOOR.CFG  ) not found!"}},
        {{"short.cfg", "LOCAL"},
         {"Configuration file ( short.cfg ) has fewer than four lines!",
          "It needs: drop file, board name, sysop's first name, sysop's last name."}},
        {{"folder.cfg", "LOCAL"}, {"Configuration file ( folder.cfg ) could not be read: Is a directory"}},
    };
    for (const FatalCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        SCOPED_TRACE("arguments: " + shown);
        PtyProgram& door = Start(c.arguments);
        const ExitStatus end = door.WaitForExit();
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 1);
        EXPECT_FALSE(door.Screen().AlternateScreen());
        ASSERT_TRUE(door.WaitForText(c.lines[0], 2));
        const int first = RowOf(c.lines[0]);
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(door.Screen().Row(first + int(i)), c.lines[i]);
        EXPECT_EQ(door.Screen().Cell(first, 1).foreground, 12);
        if (c.lines.size() > 1) {
            EXPECT_EQ(door.Screen().Cell(first + 1, 1).foreground, 14);
        }
    }
}

struct PipedRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output;
};

// Runs the door with standard output into a pipe, so that it has no sysop
// terminal; the redirections come with the arguments.
PipedRun RunPiped(const std::string& argumentsAndRedirections) {
    const std::string command = std::string(TARVELL_BINARY) + " " + argumentsAndRedirections + " </dev/null";
    PipedRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

TEST_F(DoorStartupTest, WithoutASysopTerminalFatalMessagesGoToStandardError) {
    const PipedRun run = RunPiped("LOG=OFF 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, std::string("No configuration file given!\n") + Example1 + "\n" + Example2 + "\n");
}

// A board that keeps the door's standard error in its log gets the message
// there, while the sysop's terminal shows it too.
TEST_F(DoorStartupTest, FatalMessageAlsoGoesToAStandardErrorThatIsNoTerminal) {
    const std::string command = std::string("exec ") + TARVELL_BINARY + " missing.cfg LOG=OFF 2>board.log";
    PtyProgram door({.path = "/bin/sh", .arguments = {"-c", command}, .workingDirectory = Path("")});
    EXPECT_EQ(door.WaitForExit().code, 1);
    EXPECT_TRUE(door.WaitForText("Configuration file ( missing.cfg  ) not found!", 2));
    EXPECT_EQ(ReadFile("board.log"), "Configuration file ( missing.cfg  ) not found!\n");
}

TEST_F(DoorStartupTest, HelpAndVersionAnswerOnStandardOutput) {
    const PipedRun help = RunPiped("--help 2>&1");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: tarvell CONFIG [OPTION]...")) << help.output;
    EXPECT_NE(help.output.find("Exit status: 0 when a call ended"), std::string::npos);

    const PipedRun version = RunPiped("--version 2>&1");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "tarvell 1.03\n");

    EXPECT_EQ(RunPiped("--help >/dev/full").exitCode, 1) << "a failed write is not a success";
}

// Boards pass words of their own; a sysop types other kits' options by habit.
// An unknown word is named, in any position, and the start goes on (here to
// the missing drop file); none is ever taken for the configuration file.
TEST_F(DoorStartupTest, UnknownWordsAreNamedAndTheStartGoesOn) {
    const std::string dropFile = Path("gone/DOOR.SYS");
    WriteFile("remote.cfg", dropFile + "\nHarbour Light BBS\nAda\nQuill\n");
    const std::string log = Path("tarvell.log");
    const PipedRun run = RunPiped("-X " + Path("remote.cfg") + " NODE3 DropFile=x -N 2 LOG=" + log + " 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.starts_with("ignored: -X\nignored: NODE3\nignored: DropFile=x\n"
                                       "Could not read ( " + dropFile + " )"))
        << run.output;
    const std::string logged = ReadFile("tarvell.log");
    EXPECT_NE(logged.find(" node 2 pid "), std::string::npos) << logged;
    EXPECT_NE(logged.find(": ignored: DropFile=x\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(": start-up failed: Could not read"), std::string::npos) << logged;

    PtyProgram& door = Start({"door.cfg", "-L"});
    EXPECT_TRUE(door.WaitForText("Please enter your full complete name?"));
}

// On a caller's line the board shows its own screen again at once when the
// door has ended: the message goes to the caller too and stays 3 seconds.
TEST_F(DoorStartupTest, AFailedStartOnACallersLineHoldsItsMessageThreeSeconds) {
    const std::string message = "Configuration file ( missing.cfg  ) not found!";
    {
        SCOPED_TRACE("socket");
        CallerLine line(CallerLine::Kind::Socket);
        const auto start = std::chrono::steady_clock::now();
        PtyProgram& door = Start({"missing.cfg", line.LineOption()}, &line);
        EXPECT_EQ(door.WaitForExit().code, 1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
        EXPECT_TRUE(line.Screen().WaitForText(message, 2)) << line.Screen().Text();
    }
    {
        // The door's own terminal is the caller's, and its standard error too.
        SCOPED_TRACE("standard input and output");
        PtyProgram& door = Start({"missing.cfg", "LINE=STDIO"});
        EXPECT_EQ(door.WaitForExit().code, 1);
        EXPECT_TRUE(door.WaitForText(message, 2));
        EXPECT_EQ(Occurrences(message), 1) << Screen().Text();
    }
}

TEST_F(DoorStartupTest, UnreadableConfigurationFileEndsWithAClearMessage) {
    WriteFile("locked.cfg", "a\nb\nc\nd\n");
    ASSERT_EQ(chmod(Path("locked.cfg").c_str(), 0), 0);
    // Root reads every file, so the door runs as another user there.
    if (geteuid() == 0)
        RunAsOtherUser();
    else if (access(Path("locked.cfg").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads the file whatever its mode";
    PtyProgram& door = Start({"locked.cfg", "LOCAL"});
    EXPECT_TRUE(door.WaitForExit().exited);
    EXPECT_TRUE(door.WaitForText("Configuration file ( locked.cfg ) could not be opened: Permission denied", 2));
}

TEST_F(DoorStartupTest, OptionsIgnoreLetterCaseButTheFileNameKeepsIt) {
    WriteFile("Door.Cfg", "/bbs/node1/door.sys\nHarbour Light BBS\nAda\nQuill\n");
    PtyProgram& door = Start({"Door.Cfg", "local"});
    EXPECT_TRUE(door.WaitForText("Please enter your full complete name?"));
    EXPECT_EQ(door.Screen().Cell(1, 1).foreground, 14);
}

}  // namespace
}  // namespace door_test
