// The door started the way Linux boards start it: the drop file's path or its
// node directory on the command line, DOOR32.SYS with a socket handle, and a
// line named on the command line whatever the drop file says. The set-up
// guides in docs/ give these command lines; the calls here take them from
// the guides, with the board's placeholders filled in.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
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

std::string DoorSys(const std::string& port, const std::string& lineEnd = "\r\n") {
    return Lines({port,  "38400", "8", "2", "N",  "Y", "N", "N", "N", "JOHN CALLER", "SOMEWHERE",
                  "555", "555",   "PW", "10", "5", "12/01/26", "3600", "60", "GR", "23", "N", "1", "1",
                  "12/31/99", "42", "Z", "0", "0", "0", "0"},
                 lineEnd);
}

std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The n-th command line of a guide that starts with `start`, up to the end
// of its line or to the backquote closing it in a table.
std::string GuideCommand(const std::string& guide, const std::string& start, std::size_t n) {
    const std::string text = SourceFile("docs/" + guide);
    std::size_t at = std::string::npos;
    for (std::size_t from = 0, found = 0; found <= n; ++found, from = at + 1)
        if ((at = text.find(start, from)) == std::string::npos) {
            ADD_FAILURE() << guide << " has no command line " << n << " starting \"" << start << "\"";
            return "";
        }
    return text.substr(at, text.find_first_of("`\n", at) - at);
}

// The indented block of a guide that starts with the line `first`, without
// its indentation.
std::string GuideBlock(const std::string& guide, const std::string& first) {
    std::istringstream text(SourceFile("docs/" + guide));
    std::string block;
    for (std::string line; std::getline(text, line);) {
        if (block.empty() && line.find(first) == std::string::npos) continue;
        if (!line.starts_with("    ")) break;
        block += line.substr(4) + "\n";
    }
    EXPECT_FALSE(block.empty()) << guide << " has no block starting \"" << first << "\"";
    return block;
}

// The quoted words of the guide's n-th `args: [ ... ]` line.
std::vector<std::string> GuideArguments(const std::string& guide, std::size_t n) {
    const std::string line = GuideCommand(guide, "args: [", n);
    std::vector<std::string> words;
    for (std::size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open + 1)) {
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        words.push_back(line.substr(open + 1, close - open - 1));
        open = close;
    }
    return words;
}

// The text with each of the board's placeholders replaced, in the order given.
std::string Substituted(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [placeholder, value] : values)
        for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos; at += value.size())
            text.replace(at, placeholder.size(), value);
    return text;
}

std::vector<std::string> Substituted(std::vector<std::string> words,
                                     const std::vector<std::pair<std::string, std::string>>& values) {
    for (std::string& word : words) word = Substituted(word, values);
    return words;
}

// The arguments the command line gives the door: its words after the last
// one that names the program (a "cd" into the door's directory comes first).
std::vector<std::string> DoorArguments(const std::string& command) {
    std::istringstream split(command);
    const std::vector<std::string> words{std::istream_iterator<std::string>(split), {}};
    for (auto word = words.rbegin(); word != words.rend(); ++word)
        if (*word == "tarvell" || word->ends_with("/tarvell")) return {word.base(), words.end()};
    ADD_FAILURE() << "no door in the command line \"" << command << "\"";
    return {};
}

// The caller of a door on its standard input and output, as a socket: how a
// service started by systemd's socket activation (Accept=yes) runs.
class SocketOnStandardIo {
public:
    SocketOnStandardIo(const std::vector<std::string>& arguments, const std::string& directory) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        ours_ = ends[0];
        std::vector<std::string> words = {TARVELL_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            const int journal = open("/dev/null", O_WRONLY);
            if (chdir(directory.c_str()) != 0 || dup2(ends[1], 0) < 0 || dup2(ends[1], 1) < 0 || dup2(journal, 2) < 0)
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(ends[1]);
        screen_.Attach(ours_);
    }
    ~SocketOnStandardIo() {
        screen_.Detach();
        if (ours_ >= 0) close(ours_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TerminalScreen& Screen() { return screen_; }
    void Type(std::string_view text) {
        if (send(ours_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "could not type to the door";
    }
    ExitStatus WaitForExit(double seconds) {
        ExitStatus status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                reaped_ = true;
                status = {.timedOut = false, .exited = WIFEXITED(raw), .code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the door did not end";
        return status;
    }

private:
    int ours_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    TerminalScreen screen_;
};

class BoardSetupTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        WriteList(Named({"HARBOUR LIGHT"}));
    }
    // The caller sees the menu, quits, and the call ends as it should.
    static void CallerQuits(TerminalScreen& caller, const std::function<void(std::string_view)>& type,
                            const std::function<ExitStatus()>& waitForExit) {
        ASSERT_TRUE(caller.WaitForText("Select =>", Patience));
        type("5\r");
        const ExitStatus end = waitForExit();
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(caller.WaitForText("Thanks for using Tarvell", 5));
    }
    static void CallerQuits(CallerLine& line, PtyProgram& door) {
        CallerQuits(line.Screen(), [&](std::string_view text) { line.Type(text); },
                    [&] { return door.WaitForExit(Patience); });
    }
    // The caller is on the door's own pseudo-terminal (LINE=STDIO).
    static void CallerQuits(PtyProgram& door) {
        CallerQuits(door.Screen(), [&](std::string_view text) { door.Type(text); },
                    [&] { return door.WaitForExit(Patience); });
    }
    // The telnet opening (IAC WILL ECHO) came first on the caller's line.
    static bool TelnetOpened(const TerminalScreen& caller) { return caller.Received().starts_with("\xFF\xFB\x01"); }
};

// Synchronet (I/O Method "Standard") and ENiGMA (io: stdio) run a native
// door on a pseudo-terminal of their own, in its normal (cooked) settings
// with TERM set; Synchronet's DOOR.SYS has LF line ends, ENiGMA's CR LF.
TEST_F(BoardSetupTest, PseudoTerminalBoardsWithTheirDropFiles) {
    std::filesystem::create_directory(Path("node1"));
    const std::string dropFile = Path("node1/DOOR.SYS");
    const struct {
        const char* board;
        std::vector<std::string> arguments;
        std::string contents;
    } cases[] = {
        {"Synchronet",
         DoorArguments(Substituted(GuideCommand("synchronet.md", "/usr/local/bin/tarvell ", 0),
                                   {{"%n", Path("node1")}, {"%#", "1"}})),
         DoorSys("COM1:", "\n")},
        {"ENiGMA", Substituted(GuideArguments("enigma.md", 0), {{"{dropFilePath}", dropFile}, {"{node}", "1"}}),
         DoorSys("COM1:", "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        ASSERT_FALSE(c.arguments.empty());
        WriteFile("node1/DOOR.SYS", c.contents);
        PtyProgram& door = Start(c.arguments);
        CallerQuits(door);
        EXPECT_FALSE(TelnetOpened(door.Screen())) << "no telnet on a pseudo-terminal";
    }
}

// Synchronet with I/O Method "Socket" and the descriptor on the command line
// (%h): its own pass-through socket, telnet already done, so the door speaks
// none; it writes the LF-only DOOR.SYS back with LF.
TEST_F(BoardSetupTest, SocketHandleOnTheCommandLine) {
    std::filesystem::create_directory(Path("node2"));
    WriteFile("node2/DOOR.SYS", DoorSys("COM1:", "\n"));
    CallerLine line(CallerLine::Kind::Socket);
    const std::vector<std::string> arguments = DoorArguments(
        Substituted(GuideCommand("synchronet.md", "/usr/local/bin/tarvell ", 1),
                    {{"%n", Path("node2")}, {"%#", "2"}, {"%h", std::to_string(line.InheritedFd())}}));
    ASSERT_FALSE(arguments.empty());
    // The board keeps the socket for itself: after the door, nothing of the
    // caller's Enter (its LF sent apart here) may be left there for it.
    const int boardsCopy = fcntl(line.InheritedFd(), F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(boardsCopy, 0);
    PtyProgram& door = Start(arguments, &line);
    CallerQuits(line.Screen(), [&](std::string_view text) {
        line.Type(text);
        line.Type("\n");
    }, [&] { return door.WaitForExit(Patience); });
    char left = 0;
    EXPECT_EQ(recv(boardsCopy, &left, 1, MSG_DONTWAIT), -1) << "left for the board: " << int(left);
    close(boardsCopy);
    EXPECT_FALSE(TelnetOpened(line.Screen()));
    const std::string written = ReadFile("node2/DOOR.SYS");
    EXPECT_EQ(written.find('\r'), std::string::npos);
    EXPECT_TRUE(written.starts_with("COM1:\n")) << written;
}

// ENiGMA's socket mode: the board listens on {srvPort} for the door to
// connect; the guide's bash bridge connects and hands the connection to the
// door as descriptor 3.
TEST_F(BoardSetupTest, EnigmaSocketModeThroughTheBashBridge) {
    const int board = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(board, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(board, 1), 0);
    ASSERT_EQ(getsockname(board, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::filesystem::create_directory(Path("node1"));
    WriteFile("node1/DOOR.SYS", DoorSys("COM1:", "\r\n"));
    const std::vector<std::string> arguments =
        Substituted(GuideArguments("enigma.md", 1), {{"{srvPort}", std::to_string(ntohs(address.sin_port))},
                                                     {"{dropFilePath}", Path("node1/DOOR.SYS")},
                                                     {"{node}", "1"},
                                                     {"/usr/local/bin/tarvell", TARVELL_BINARY}});
    ASSERT_EQ(arguments.size(), 2u);
    auto bridge = std::make_unique<PtyProgram>(
        ProgramOptions{.path = "/bin/bash", .arguments = arguments, .workingDirectory = Path("")});
    const int call = accept4(board, nullptr, nullptr, SOCK_CLOEXEC);
    close(board);
    ASSERT_GE(call, 0);
    TerminalScreen caller;
    caller.Attach(call);
    CallerQuits(caller, [&](std::string_view text) { ASSERT_EQ(send(call, text.data(), text.size(), 0), ssize_t(text.size())); },
                [&] { return bridge->WaitForExit(Patience); });
    EXPECT_FALSE(TelnetOpened(caller));
    caller.Detach();
    close(call);
}

// Mystic on Linux: the node runs on a pseudo-terminal (MIS does the telnet),
// the door command writes a lower-case door32.sys with comm type 2 and handle
// 0 into the node's temp directory, and its data starts the guide's script.
TEST_F(BoardSetupTest, MysticNodeTerminalWithItsDoor32) {
    const std::vector<std::pair<std::string, std::string>> paths = {{"/mystic/doors/tarvell/", Path("")},
                                                                    {"/mystic/doors/tarvell", Path("")},
                                                                    {"/usr/bin/tarvell", TARVELL_BINARY}};
    WriteFile("tarvell.sh", Substituted(GuideBlock("mystic.md", "#!/bin/sh"), paths));
    std::filesystem::permissions(Path("tarvell.sh"), std::filesystem::perms::owner_all);
    std::filesystem::create_directory(Path("temp2"));
    const std::string door32 = Door32Sys(2, 0, "\n");
    WriteFile("temp2/door32.sys", door32);
    WriteFile("temp2/DOOR.SYS", DoorSys("COM1:", "\n"));
    std::vector<std::pair<std::string, std::string>> data = paths;
    data.insert(data.end(), {{"%P", Path("temp2") + "/"}, {"%3", "2"}});
    const std::string command = Substituted(GuideCommand("mystic.md", "/mystic/doors/tarvell/tarvell.sh ", 0), data);
    auto door = std::make_unique<PtyProgram>(ProgramOptions{.path = "/bin/sh", .arguments = {"-c", command}});
    CallerQuits(*door);
    EXPECT_FALSE(TelnetOpened(door->Screen())) << "no telnet on the node's terminal";
    EXPECT_EQ(ReadFile("temp2/door32.sys"), door32);
    EXPECT_EQ(ReadFile("temp2/DOOR.SYS"), DoorSys("COM1:", "\n")) << "the drop file read was door32.sys";
}

// WWIV on Linux: a DOOR32 chain inherits the caller's socket, runs through a
// shell, and its lower-case door32.sys says comm type 0 (local) whatever the
// call; a STDIO chain runs on a pseudo-terminal that gets the socket's bytes
// as they are, telnet included.
TEST_F(BoardSetupTest, WwivChainsOfBothTypes) {
    std::filesystem::create_directories(Path("e/1/temp"));
    WriteFile("e/1/temp/door.sys", DoorSys("COM0"));
    const std::vector<std::pair<std::string, std::string>> values = {
        {"/wwiv/chains/tarvell", Path("")}, {"/usr/bin/tarvell", TARVELL_BINARY},
        {"%E", Path("e/1/temp/door32.sys")}, {"%N", "1"}};
    {
        SCOPED_TRACE("DOOR32 chain");
        CallerLine line(CallerLine::Kind::Socket);
        const std::string door32 = Door32Sys(0, line.InheritedFd(), "\n");
        WriteFile("e/1/temp/door32.sys", door32);
        std::vector<std::pair<std::string, std::string>> chain = values;
        chain.emplace_back("%H", std::to_string(line.InheritedFd()));
        const std::string command = Substituted(GuideCommand("wwiv.md", "cd /wwiv/chains/tarvell ", 0), chain);
        auto door = std::make_unique<PtyProgram>(
            ProgramOptions{.path = "/bin/sh", .arguments = {"-c", command}, .callerLine = &line});
        CallerQuits(line, *door);
        EXPECT_TRUE(TelnetOpened(line.Screen()));
        EXPECT_EQ(ReadFile("e/1/temp/door32.sys"), door32);
    }
    {
        SCOPED_TRACE("STDIO chain");
        WriteFile("e/1/temp/door32.sys", Door32Sys(0, 0, "\n"));
        const std::string command = Substituted(GuideCommand("wwiv.md", "cd /wwiv/chains/tarvell ", 1), values);
        auto door = std::make_unique<PtyProgram>(ProgramOptions{.path = "/bin/sh", .arguments = {"-c", command}});
        CallerQuits(*door);
        EXPECT_TRUE(TelnetOpened(door->Screen()));
    }
}

// No board at all: systemd's tarvell.socket hands each connection to an
// instance of tarvell@.service, which runs the door with the connection as
// standard input and output and the shipped guest DOOR32.SYS.
TEST_F(BoardSetupTest, SystemdSocketActivationAsShipped) {
    std::string command;
    std::istringstream unit(SourceFile("contrib/systemd/tarvell@.service"));
    for (std::string line; std::getline(unit, line);)
        if (line.starts_with("ExecStart=")) command = line.substr(10);
    // The unit's paths under /etc/tarvell are this test's directory.
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        for (std::size_t at; (at = word.find("/etc/tarvell/")) != std::string::npos;)
            word.replace(at, 13, Path(""));
        words.push_back(word);
    }
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "tarvell");
    WriteFile("DOOR32.SYS", SourceFile("contrib/systemd/DOOR32.SYS"));
    WriteFile("door.cfg", SourceFile("contrib/systemd/door.cfg"));
    SocketOnStandardIo call({words.begin() + 1, words.end()}, Path(""));
    CallerQuits(call.Screen(), [&](std::string_view text) { call.Type(text); },
                [&] { return call.WaitForExit(Patience); });
    EXPECT_TRUE(TelnetOpened(call.Screen()));
    EXPECT_EQ(ReadFile("DOOR32.SYS"), SourceFile("contrib/systemd/DOOR32.SYS"));
}

// A modem on a serial port, the line named on the command line.
TEST_F(BoardSetupTest, SerialModemLine) {
    CallerLine line(CallerLine::Kind::Pty);  // stands in for /dev/ttyS0
    WriteFile("DOOR.SYS", DoorSys("COM1:"));
    const std::string command = GuideCommand("serial-modem.md", "cd /bbs/doors/tarvell && tarvell ", 0);
    const std::vector<std::string> arguments = DoorArguments(
        Substituted(command, {{"/bbs/node1/DOOR.SYS", Path("DOOR.SYS")}, {"LINE=/dev/ttyS0", line.LineOption()}}));
    ASSERT_FALSE(arguments.empty());
    PtyProgram& door = Start(arguments, &line);
    CallerQuits(line, door);
    EXPECT_FALSE(TelnetOpened(line.Screen()));
}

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
        {"Highlights or Comments", "Files"},        {"Internet address", ""},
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

// A board ending the door with a signal: the call ends as a hang-up does,
// and the log and the sysop's terminal tell which signal it was.
TEST_F(BoardSetupTest, SignalThatEndedTheCallIsLoggedAndShown) {
    CallerLine line(CallerLine::Kind::Socket);
    WriteFile("DOOR.SYS", DoorSys("COM1:"));
    PtyProgram& door = Start({"door.cfg", "DROP=" + Path("DOOR.SYS"), line.LineOption()}, &line);
    ASSERT_TRUE(line.Screen().WaitForText("Select =>", Patience));
    door.Signal(SIGINT);
    const ExitStatus end = door.WaitForExit(Patience);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(door.WaitForText("Tarvell: call ended: ended by SIGINT", 2));
    const std::vector<std::string> events = LoggedEvents(ReadFile("tarvell.log"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "call end: ended by SIGINT, 0 minutes used");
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
