// The sysop's console for a door that runs without a terminal: the door on
// the caller's socket alone, "tarvell --watch" on a pseudo-terminal read
// through the terminal emulator, and hostile or stalled peers on the node's
// socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <fstream>
#include <iterator>
#include <thread>
#include <sstream>
#include <vector>

#include "tests/support/latin1_locale.h"
#include "tests/support/other_user.h"
#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;
using Clock = std::chrono::steady_clock;

constexpr const char* MenuTitle = "BBS Listing Data Base";
constexpr const char* SearchQuestion = "Type BBS Name to Search for";
// Seconds, as an upper bound: a wait returns as soon as its condition holds, so a large value
// costs time only when a test is about to fail.
constexpr double Patience = 30;

// Frames as the node's socket carries them: a kind byte, a 16-bit length, the payload.
std::string Frame(char kind, const std::string& payload) {
    // The length goes high byte first: a payload of 300 bytes is sent as 1, 44. A payload has to
    // stay below 65536 bytes, since the bits above the sixteenth are lost in the cast to char.
    return std::string(1, kind) + static_cast<char>(payload.size() >> 8) + static_cast<char>(payload.size() & 0xFF) +
           payload;
}
// The length 7 is given because the payload holds NUL bytes, at which a plain literal would end.
// The literal is split after \x01 so that the A is not read as a further hex digit. The last four
// bytes are 25 rows and 80 columns, two bytes each, in the order the 'S' frame below uses.
const std::string AttachHello = Frame('H', std::string("\x01" "AU\0\x19\0\x50", 7));

// A peer on the node's socket that speaks bytes, not the watcher's protocol.
class RawPeer {
public:
    // A failed connect is only recorded, so a test has to ask Connected() before it relies on the
    // peer.
    explicit RawPeer(const fs::path& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed address supplies the
        // closing NUL.
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { close(fd_); }
    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a connection the node has closed into a false result,
        // where SIGPIPE would otherwise end the test program. A partial write counts as a failure
        // too.
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the node sends until it closes the connection; "" when it
    // has not closed it within `seconds`.
    std::string ReadToEnd(double seconds) {
        std::string got;
        // "(closed)" stands for a close without a single byte, so that it cannot be taken for the
        // "" of a timeout. Bytes that came before a timeout are dropped.
        return Read(seconds, got) ? (got.empty() ? "(closed)" : got) : "";
    }

    // The screen output of the frames that come within `seconds`.
    std::vector<std::string> ScreenFrames(double seconds) {
        // Reads for the whole of `seconds` unless the node closes first, and adds to what an
        // earlier call left over. A close is not reported here.
        Read(seconds, held_);
        std::vector<std::string> frames;
        while (held_.size() >= 3) {
            // The casts keep a length byte of 0x80 or more from being sign-extended where char is
            // signed. Bytes 1 and 44 give 1 << 8 | 44 = 300.
            const size_t length = static_cast<uint8_t>(held_[1]) << 8 | static_cast<uint8_t>(held_[2]);
            // A frame cut off by the end of the read stays in held_, and the next call completes
            // it. Whole frames of other kinds are taken out and dropped.
            if (held_.size() < 3 + length) break;
            if (held_[0] == 'F') frames.push_back(held_.substr(3, length));
            held_.erase(0, 3 + length);
        }
        return frames;
    }

private:
    // Appends what comes within `seconds`; true when the node closed the connection.
    bool Read(double seconds, std::string& got) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            pollfd in{fd_, POLLIN, 0};
            // Waits in slices of 10 ms, so the deadline is overrun by little. An interrupted poll
            // is simply tried again.
            if (poll(&in, 1, 10) <= 0) continue;
            char buffer[65536];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            // End of stream and an error such as a connection reset both count as the node having
            // closed.
            if (n <= 0) return true;
            got.append(buffer, static_cast<size_t>(n));
        }
        return false;
    }

    int fd_ = -1;
    bool connected_ = false;
    // Bytes ScreenFrames has received but not yet cut into whole frames. ReadToEnd does not look
    // at them, so a test should use one of the two on a peer.
    std::string held_;
};

// Fixture for a door and its watchers that share a runtime directory of the test's own. The door
// puts its socket there and "--watch" looks for it there, so both have to be started with
// Environment(). Tests start a call, attach watchers or raw peers to node 1, and then act as the
// caller, the sysop or the board.
class WatchTest : public SysopCall {
protected:
    void SetUp() override {
        SysopCall::SetUp();
        runtime = dir / "run";
        fs::create_directories(runtime);
    }
    void TearDown() override {
        // The watchers are ended before the base class takes down its part, the reverse of the
        // order in SetUp.
        watchers.clear();
        SysopCall::TearDown();
    }

    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"XDG_RUNTIME_DIR", runtime.string()}};
    }
    bool StartHeadlessCall() {
        return StartCall({.line = CallerLine::Kind::Socket, .environment = Environment(), .withoutTerminal = true});
    }
    // "tarvell --watch" with the arguments given, on a terminal of its own.
    PtyProgram& Watch(std::vector<std::string> arguments) {
        // Watch({"1"}) runs "tarvell --watch 1" and attaches to node 1; Watch({}) runs "tarvell
        // --watch", which prints the list of nodes and exits.
        arguments.insert(arguments.begin(), "--watch");
        // The vector holds pointers, so a reference returned earlier stays valid when more
        // watchers are added. It ends with the clear() in TearDown.
        watchers.push_back(std::make_unique<PtyProgram>(
            ProgramOptions{.path = TARVELL_BINARY, .arguments = arguments, .environment = Environment()}));
        return *watchers.back();
    }
    // A watcher of node 1 that shows the door's menu.
    PtyProgram& Attach() {
        PtyProgram& watcher = Watch({"1"});
        // An ASSERT would need a function returning void. When the menu does not show, the failure
        // is noted and the test goes on with the watcher.
        EXPECT_TRUE(watcher.WaitForText(MenuTitle, Patience));
        return watcher;
    }
    // A notice stands over the screen for a few seconds only: it is looked
    // for in what the terminal was sent.
    static bool Told(PtyProgram& watcher, const std::string& notice) {
        // Received() also holds what came long ago, so a notice that was already shown once is
        // found at once. Wait here for a text this watcher has not been sent before.
        return watcher.Screen().WaitUntil([&] { return watcher.Screen().Received().find(notice) != std::string::npos; },
                                          Patience);
    }
    fs::path Socket() const { return runtime / "tarvell" / "node1"; }

    // The call ends (end()) while the sysop is in a shell at a watching
    // terminal: the door ends without waiting for it, the shell runs on
    // there, and once it is left the watcher says why the call ended.
    void EndDuringAWatchersShell(const std::function<void()>& end, const std::string& reason) {
        ASSERT_TRUE(StartHeadlessCall());
        std::vector<std::pair<std::string, std::string>> environment = Environment();
        // The pid is written before shell-started is made, so whoever sees the second file can
        // read the first. The loop gives up after 2400 turns of 0.05 s, 120 s, so a failed test
        // does not leave the shell behind for good.
        environment.emplace_back("SHELL", ShellScript("echo $$ > shell-pid; touch shell-started\n"
                                                      "i=0; while [ ! -e shell-may-end ] && [ $i -lt 2400 ]; do "
                                                      "sleep 0.05; i=$((i+1)); done"));
        watchers.push_back(std::make_unique<PtyProgram>(
            ProgramOptions{.path = TARVELL_BINARY, .arguments = {"--watch", "1"}, .environment = environment}));
        PtyProgram& watcher = *watchers.back();
        ASSERT_TRUE(watcher.WaitForText(MenuTitle, Patience));
        watcher.Press(Key::F5);
        ASSERT_TRUE(WaitForFile(dir / "shell-started", Patience));
        end();
        // shell-may-end does not exist yet and the shell would hold out for 120 s, four times
        // Patience, so an exit seen here cannot have waited for the shell.
        const ExitStatus exit = door->WaitForExit(Patience);
        ASSERT_TRUE(exit.exited) << "the door waited for the shell";
        EXPECT_EQ(exit.code, 0);
        // Signal 0 sends nothing; it only tells whether the process still exists.
        EXPECT_EQ(kill(std::stoi(ReadFile(dir / "shell-pid")), 0), 0) << "the watcher's shell was ended";
        // Making the file ends the script's loop. Until then the watcher's terminal belongs to the
        // shell, so the reason is looked for afterwards.
        std::ofstream(dir / "shell-may-end") << "";
        EXPECT_TRUE(watcher.WaitForText("Node 1: The call ended: " + reason, Patience));
        EXPECT_TRUE(watcher.WaitForExit(Patience).exited);
    }

    fs::path runtime;
    std::vector<std::unique_ptr<PtyProgram>> watchers;
};

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    // lstat looks at the path itself and does not follow a symbolic link. A missing path gives 0,
    // which matches neither of the modes expected below. The mask drops the file type and keeps
    // the permission bits.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(WatchTest, ListsTheRunningNodeInAPrivatePlace) {
    ASSERT_TRUE(StartHeadlessCall());
    // The caller sees the menu a moment before the door waits at it; until
    // then the node is listed as busy.
    std::string listed;
    // A list is a snapshot by a process that exits, so every try starts a new one. After 20 tries
    // the checks below report the last list.
    for (int tries = 0; tries < 20 && listed.find("waiting for a key") == std::string::npos; ++tries) {
        PtyProgram& list = Watch({});
        EXPECT_EQ(list.WaitForExit(Patience).code, 0);
        listed = list.Screen().Text();
    }
    EXPECT_NE(listed.find(std::string("   1  ") + CallerName), std::string::npos) << listed;
    EXPECT_NE(listed.find("waiting for a key"), std::string::npos) << listed;
    // Only the owner can enter the directory or connect to the socket.
    EXPECT_EQ(ModeOf(runtime / "tarvell"), 0700u);
    EXPECT_EQ(ModeOf(Socket()), 0600u);

    caller->Type("5\r");
    ASSERT_TRUE(door->WaitForExit(Patience).exited);
    EXPECT_FALSE(fs::exists(Socket())) << "the socket goes with the node";
    PtyProgram& after = Watch({});
    EXPECT_EQ(after.WaitForExit(Patience).code, 0);
    EXPECT_EQ(after.Screen().Text().find(CallerName), std::string::npos) << "the node is gone from the list";
}

TEST_F(WatchTest, TheWatcherSeesTheScreenAndTypesTheSysopsKeys) {
    ASSERT_TRUE(StartHeadlessCall());
    PtyProgram& watcher = Attach();
    EXPECT_TRUE(Told(watcher, "Node 1 | Your keys are the sysop's keys | Ctrl-] detaches"));
    // Waits until the bottom status line is drawn; the line above it, with the caller's name, is
    // then read without a wait of its own.
    ASSERT_TRUE(
        watcher.Screen().WaitUntil([&] { return watcher.Screen().Row(25).starts_with(" Palvane 4.0B"); }, Patience));
    EXPECT_NE(watcher.Screen().Row(24).find(CallerName), std::string::npos) << watcher.Screen().Row(24);

    caller->Type("1\r");
    ASSERT_TRUE(watcher.WaitForText(SearchQuestion, Patience)) << "the caller's choice shows on the watching terminal";

    watcher.Press(Key::F10);
    ASSERT_TRUE(Caller().WaitForText("Sysop started chat at", Patience));
    EXPECT_TRUE(Watch({}).WaitForText("chatting with the caller", Patience)) << "what the list says of the node";
    watcher.Type("Hello from the console");
    ASSERT_TRUE(Caller().WaitForText("Hello from the console", Patience));
    caller->Type("hi");
    // The caller's letters follow the sysop's text on the same row, so the screen reads
    // "consolehi". Both sides' typing has to reach the watcher for this to match.
    ASSERT_TRUE(watcher.WaitForText("console" "hi", Patience)) << "the caller's answer reaches the watcher";
    watcher.Press(Key::Escape);
    ASSERT_TRUE(Caller().WaitForText("Sysop ended chat at", Patience));

    watcher.Press(Key::F8);
    ASSERT_TRUE(Caller().WaitForText("Sysop requested you return to Harbour Lights...", Patience));
    const ExitStatus end = door->WaitForExit(Patience);
    EXPECT_TRUE(end.exited && end.code == 0);
    // The watcher is not told to quit: it ends by itself, with code 0, once the call is over.
    const ExitStatus watchEnd = watcher.WaitForExit(Patience);
    EXPECT_TRUE(watchEnd.exited && watchEnd.code == 0);
    EXPECT_NE(watcher.Screen().Received().find("Node 1: The call ended: the sysop sent the caller back"),
              std::string::npos);
    EXPECT_FALSE(watcher.Screen().AlternateScreen()) << "the watching terminal is given back";
}

// A door with a sysop terminal of its own is watched only when WATCH asks for it.
TEST_F(WatchTest, ADoorWithASysopTerminalIsWatchedOnlyWithTheWatchOption) {
    for (const bool option : {false, true}) {
        caller = std::make_unique<CallerLine>(CallerLine::Kind::Socket);
        std::vector<std::string> arguments = {(dir / "door.cfg").string(), caller->LineOption()};
        if (option) arguments.push_back("WATCH");
        // The door is started directly, since StartHeadlessCall would give it no terminal. In the
        // second round these assignments replace the line and the door of the first, which has
        // exited by then.
        door = std::make_unique<PtyProgram>(ProgramOptions{.path = TARVELL_BINARY,
                                                           .arguments = arguments,
                                                           .environment = Environment(),
                                                           .workingDirectory = dir.string(),
                                                           .callerLine = caller.get()});
        // With the prompt on both screens the door is past its start, so a missing socket means it
        // was not asked for and not that it is still to come.
        ASSERT_TRUE(door->WaitForText(MenuPrompt, Patience) && Caller().WaitForText(MenuPrompt, Patience));
        EXPECT_EQ(fs::exists(Socket()), option) << "WATCH " << option;
        if (option) {
            PtyProgram& watcher = Attach();
            // The mark must be absent before F4 is pressed, or finding it afterwards would prove
            // nothing about the watcher's key.
            ASSERT_EQ(door->Screen().Row(24).find("(B)"), std::string::npos);
            watcher.Press(Key::F4);
            EXPECT_TRUE(door->Screen().WaitUntil(
                [&] { return door->Screen().Row(24).find("(B)") != std::string::npos; }, Patience))
                << "the watcher's key shows on the door's own status line: " << door->Screen().Row(24);
        }
        caller->Type("5\r");
        EXPECT_TRUE(door->WaitForExit(Patience).exited);
    }
}

TEST_F(WatchTest, AWatchingTerminalInAnotherCharacterSetGetsCodePage437) {
    ASSERT_TRUE(StartHeadlessCall());
    const Latin1Locale locale;
    // Only the watcher gets the Latin-1 locale. The door was started above without it, so the
    // choice of character set has to be made at the watching end.
    std::vector<std::pair<std::string, std::string>> environment = Environment();
    environment.emplace_back("LC_ALL", Latin1Locale::Name);
    environment.emplace_back("LOCPATH", locale.Directory());
    watchers.push_back(std::make_unique<PtyProgram>(
        ProgramOptions{.path = TARVELL_BINARY, .arguments = {"--watch", "1"}, .environment = environment}));
    PtyProgram& watcher = *watchers.back();
    ASSERT_TRUE(watcher.WaitForText(MenuTitle, Patience));
    const std::string received = watcher.Screen().Received();
    // 0xC4 is the horizontal line of code page 437, and U+2500 is the same line in Unicode. The
    // raw bytes are compared because the emulated screen would not tell which of the two was sent.
    EXPECT_NE(received.find(std::string(10, '\xC4')), std::string::npos) << "the menu's rule as CP437 bytes";
    EXPECT_EQ(received.find("\u2500"), std::string::npos) << "no UTF-8 rule";
}

TEST_F(WatchTest, F5RunsTheShellOnTheWatchingTerminalWhileTheCallerWaits) {
    ASSERT_TRUE(StartHeadlessCall());
    std::vector<std::pair<std::string, std::string>> environment = Environment();
    environment.emplace_back("SHELL", ShellScript("pwd > shell-ran; echo in the shell; sleep 0.3"));
    watchers.push_back(std::make_unique<PtyProgram>(
        ProgramOptions{.path = TARVELL_BINARY, .arguments = {"--watch", "1"}, .environment = environment}));
    PtyProgram& watcher = *watchers.back();
    ASSERT_TRUE(watcher.WaitForText(MenuTitle, Patience));

    watcher.Press(Key::F5);
    ASSERT_TRUE(Caller().WaitForText("Sysop has exited to DOS, please wait...", Patience));
    ASSERT_TRUE(WaitForFile(dir / "shell-ran", Patience));
    EXPECT_EQ(FileLines(dir / "shell-ran"), std::vector<std::string>{dir.string()}) << "the door's directory";
    // This text reaches the caller after the shell is left, so the shell's output can be looked
    // for without another wait.
    ASSERT_TRUE(Caller().WaitForText("Thank you for waiting!", Patience));
    EXPECT_NE(watcher.Screen().Received().find("in the shell"), std::string::npos) << "on the watching terminal";
    ASSERT_TRUE(watcher.WaitForText("Thank you for waiting!", Patience)) << "the node's screen is back";
    EXPECT_FALSE(fs::exists(dir / "PV40.BSV"));

    // No Ctrl-T comes first: F8 works only if the watcher has kept the keyboard through the shell.
    watcher.Press(Key::F8);
    ASSERT_TRUE(Caller().WaitForText("Sysop requested you return", Patience)) << "the keyboard is still the sysop's";
    EXPECT_TRUE(door->WaitForExit(Patience).exited);
}

TEST_F(WatchTest, TheBoardsSigtermDuringAWatchersShellEndsTheCall) {
    // The signal goes to the door's process. The shell comes from the watcher's environment and
    // must outlive it.
    EndDuringAWatchersShell([&] { door->Signal(SIGTERM); }, "ended by SIGTERM");
}

TEST_F(WatchTest, AHangUpDuringAWatchersShellEndsTheCall) {
    EndDuringAWatchersShell([&] { caller->Close(); }, "carrier lost");
}

TEST_F(WatchTest, DetachAttachAgainAndShareTheScreen) {
    ASSERT_TRUE(StartHeadlessCall());
    PtyProgram& first = Attach();
    first.Type("\x1d");  // Ctrl-]
    const ExitStatus detached = first.WaitForExit(Patience);
    EXPECT_TRUE(detached.exited && detached.code == 0);
    EXPECT_NE(first.Screen().Received().find("Detached from node 1; the call goes on."), std::string::npos);

    caller->Type("1\r");
    ASSERT_TRUE(Caller().WaitForText(SearchQuestion, Patience)) << "the call goes on without a watcher";
    // With the first watcher gone the keyboard is free, so the second one gets it by attaching and
    // the third finds it held.
    PtyProgram& second = Watch({"1"});
    ASSERT_TRUE(second.WaitForText(SearchQuestion, Patience));
    PtyProgram& third = Watch({"1"});
    ASSERT_TRUE(third.WaitForText(SearchQuestion, Patience));
    EXPECT_TRUE(Told(third, "Another terminal holds the keyboard"));

    // Keys of a terminal without the keyboard do nothing at the door.
    third.Press(Key::F8);
    // The list going on to its pause shows that the third watcher's F8 did nothing; the same key
    // ends the call further down, after Ctrl-T.
    caller->Type("\r");
    ASSERT_TRUE(second.WaitForText("Press [ENTER] to continue.", Patience));
    ASSERT_TRUE(third.WaitForText("Press [ENTER] to continue.", Patience));

    third.Type("\x14");  // Ctrl-T
    ASSERT_TRUE(Told(third, "Your keys are the sysop's keys"));
    ASSERT_TRUE(Told(second, "Another terminal took the keyboard"));
    third.Press(Key::F8);
    ASSERT_TRUE(Caller().WaitForText("Sysop requested you return", Patience));
    EXPECT_TRUE(door->WaitForExit(Patience).exited);
    for (PtyProgram* watcher : {&second, &third}) {
        EXPECT_EQ(watcher->WaitForExit(Patience).code, 0);
        EXPECT_NE(watcher->Screen().Received().find("Node 1: The call ended: "), std::string::npos);
    }
}

// The node's directory is opened to everybody here, so that another user's
// connection reaches the node and the node itself has to refuse it.
TEST_F(WatchTest, AnotherUserIsRefusedByTheNode) {
    if (!other_user::Possible()) GTEST_SKIP() << "needs root to run a peer as another user";
    ASSERT_TRUE(StartHeadlessCall());
    fs::permissions(runtime / "tarvell", fs::perms::all);
    fs::permissions(Socket(), fs::perms::all);
    // The function reports by its returned text, empty for success, and the check on it is made
    // outside, after Run.
    const std::string failure = other_user::Run([&]() -> std::string {
        RawPeer peer(Socket());
        if (!peer.Connected()) return "no connection";
        // The node may refuse before the greeting is sent: it need not arrive.
        peer.Send(AttachHello);
        // One message, the refusal, and no screen.
        const std::string reason = "Refused: only the door's own user or root may watch this node";
        // The payload of 'E' is a text with a 16-bit length of its own. Frame builds that length
        // and substr(1) drops the unwanted kind byte. The reason has 61 bytes, so the message is
        // 'E', 0, 63, 0, 61 and the text, 66 bytes in all.
        const std::string refusal = Frame('E', Frame('\0', reason).substr(1));
        const std::string got = peer.ReadToEnd(Patience);
        return got == refusal ? "" : "not refused as it should be: " + ::testing::PrintToString(got);
    });
    EXPECT_EQ(failure, "");

    caller->Type("1\r");
    EXPECT_TRUE(Caller().WaitForText(SearchQuestion, Patience));
}

TEST_F(WatchTest, MalformedMessagesEndOnlyThatConnection) {
    ASSERT_TRUE(StartHeadlessCall());
    // Half a message is held open meanwhile: it costs the call nothing.
    RawPeer half(Socket());
    // Four of the greeting's ten bytes: the kind, the length 7 and the first byte of the payload.
    // The node is left waiting for six more.
    ASSERT_TRUE(half.Connected() && half.Send(AttachHello.substr(0, 4)));

    // Every case breaks another rule of the protocol. The plain text reads as a kind 'G' with the
    // length "ET", 17748. The overlong 'K' announces 65535 bytes but brings 4096, so the node has
    // to refuse on the length alone and not wait for the rest.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text", "GET / HTTP/1.0\r\n\r\n"},
        {"keys before the greeting", Frame('K', "1")},
        {"a frame no watcher sends", Frame('F', "x")},
        {"a length beyond what a watcher may send", std::string("K\xff\xff", 3) + std::string(4096, 'a')},
        {"a second greeting", AttachHello + AttachHello},
        {"a size of no rows", AttachHello + Frame('S', std::string("\0\0\0\x50", 4))},
        {"the end of a shell that never began", AttachHello + Frame('D', "")},
    };
    for (const auto& c : cases) {
        RawPeer peer(Socket());
        ASSERT_TRUE(peer.Connected() && peer.Send(c.bytes)) << c.what;
        // ReadToEnd gives "" unless the node closes, so finding the message proves the close as
        // well. It is searched for rather than compared, as screen frames may precede it in the
        // cases that begin with a good greeting.
        const std::string got = peer.ReadToEnd(Patience);
        EXPECT_NE(got.find("Malformed message: the connection ends"), std::string::npos) << c.what << ": " << got;
    }

    caller->Type("1\r");
    ASSERT_TRUE(Caller().WaitForText(SearchQuestion, Patience));
    PtyProgram& watcher = Watch({"1"});
    EXPECT_TRUE(watcher.WaitForText(SearchQuestion, Patience)) << "a good watcher is still taken";
    EXPECT_NE(half.ReadToEnd(Patience).find("No greeting: the connection ends"), std::string::npos)
        << "half a greeting holds no place for long";
}

// Entries that differ in every field, so that each page of the list redraws
// nearly the whole screen.
// Processor time the process has used so far, in clock ticks.
long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the program's name in parentheses, which may itself hold spaces or a
    // ')'. Cutting after the last ')' and its blank leaves field 3 first. The process must still
    // exist: an empty text makes substr throw.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    // Counts as proc(5) numbers the fields: 14 is the time in user mode, 15 the time in the
    // kernel.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stol(field);
        if (index == 15) system = std::stol(field);
    }
    return user + system;
}

TEST_F(WatchTest, ANodeOutOfDescriptorsLeavesNewWatchersWaitingWithoutSpinning) {
    ASSERT_TRUE(StartHeadlessCall());
    // The lowest descriptor number the door has free becomes its limit.
    std::set<int> open;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(door->Pid()) + "/fd"))
        open.insert(std::stoi(entry.path().filename().string()));
    int lowestFree = 0;
    while (open.count(lowestFree) != 0) ++lowestFree;
    // The limit bounds descriptor numbers, not how many are open. With 0, 1, 2 and 4 open the
    // lowest free number is 3, and a limit of 3 leaves none to hand out, while 4 stays usable.
    // Soft and hard limit are set alike.
    const std::string limit = std::to_string(lowestFree) + ":" + std::to_string(lowestFree);
    ASSERT_EQ(std::system(("prlimit --pid " + std::to_string(door->Pid()) + " --nofile=" + limit).c_str()), 0);
    RawPeer waiting(Socket());
    // The connection succeeds although the door cannot accept it: the kernel queues it on the
    // listening socket, which then stays ready to be polled.
    ASSERT_TRUE(waiting.Connected() && waiting.Send(AttachHello));
    // Gives the door time to meet the waiting connection before the measurement starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = ProcessorTicks(door->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Less than half a second of processor time in two seconds. At 100 ticks a second that is
    // under 50, while a door polling without pause would come near 200.
    EXPECT_LT(ProcessorTicks(door->Pid()) - before, sysconf(_SC_CLK_TCK) / 2) << "the door sleeps at its menu";
    caller->Type("1\r");
    EXPECT_TRUE(Caller().WaitForText(SearchQuestion, Patience)) << "and the call goes on";
}

std::string ListOf(int entries) {
    std::string list;
    for (int n = 1; n <= entries; ++n) {
        std::string letters;
        // Every entry number starts a sequence of its own. For n = 1, x runs 1, 10, 73, 514, which
        // gives "BKVU" and the phone number "555-BKVU". Unsigned arithmetic may wrap without harm.
        for (unsigned i = 0, x = static_cast<unsigned>(n); i < 20; ++i, x = x * 7 + 3)
            letters += static_cast<char>('A' + x % 26);
        // The widths 25, 12, 4, 5, 28 and 30 add up to 104, with one byte more for the NUL. The
        // precision cuts a long value and the width pads a short one, so a record cannot change
        // its size.
        char record[105];
        std::snprintf(record, sizeof record, "%-25.25s%-12.12s%-4.4s%-5.5s%-28.28s%-30.30s", letters.c_str(),
                      ("555-" + letters.substr(0, 4)).c_str(), "9600", "PCB", letters.c_str() + 2, letters.c_str() + 5);
        // Exactly 104 bytes, without the NUL: records follow each other with no separator.
        list.append(record, 104);
    }
    return list;
}

TEST_F(WatchTest, AWatcherThatNeverReadsDoesNotHoldUpTheCaller) {
    constexpr int Entries = 2000;
    std::ofstream(dir / "tarvell.dat", std::ios::binary) << ListOf(Entries);
    ASSERT_TRUE(StartHeadlessCall());
    // This peer greets and then reads nothing until the list is through, so the screen output for
    // it backs up.
    RawPeer stalled(Socket());
    ASSERT_TRUE(stalled.Connected() && stalled.Send(AttachHello));

    caller->Type("1\r");
    ASSERT_TRUE(Caller().WaitForText(SearchQuestion, Patience));
    caller->Type("\r");
    // Every pause of the list is answered as soon as it shows.
    constexpr const char* Pause = "to continue.";
    size_t answered = 0;
    // Counts the pauses in everything the caller has received, so the number only grows and a
    // pause that has scrolled away still counts.
    auto pauses = [&] {
        const std::string received = Caller().Received();
        size_t count = 0;
        for (size_t at = received.find(Pause); at != std::string::npos; at = received.find(Pause, at + 1)) ++count;
        return count;
    };
    for (;;) {
        ASSERT_TRUE(Caller().WaitUntil([&] { return pauses() > answered; }, Patience))
            << "the list stopped after " << answered << " pauses";
        answered = pauses();
        // Checked before Enter is typed, so the door stays at this last pause and its screen holds
        // still while the watcher catches up.
        if (Caller().Received().find("BBS Software Abbreviations") != std::string::npos) break;
        caller->Type("\r");
    }
    // At 19 entries a page, 2000 entries fill 106 pages, enough to show that the list was not held
    // up on the way.
    EXPECT_GT(answered, 100u);

    // Once it reads, the watcher is brought up to the screen as it is now.
    TerminalScreen caughtUp;
    EXPECT_TRUE(caughtUp.WaitUntil(
        [&] {
            // ScreenFrames reads for up to 0.1 s, which also paces the wait. A frame cut in two is
            // kept by the peer and fed when whole.
            for (const std::string& frame : stalled.ScreenFrames(0.1)) caughtUp.Feed(frame);
            return caughtUp.Text().find("BBS Software Abbreviations") != std::string::npos;
        },
        Patience))
        << caughtUp.Text();

    // The stalled peer is still connected here, so the time limit also covers a door that would
    // wait for it on the way out.
    const Clock::time_point hangUp = Clock::now();
    caller->Close();
    const ExitStatus end = door->WaitForExit(Patience);
    EXPECT_TRUE(end.exited && end.code == 0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - hangUp).count(), 3.0)
        << "the hang-up ends the call at once";
}

TEST_F(WatchTest, AStaleSocketIsReplacedAndALiveOneKept) {
    // A node that died left its socket behind.
    fs::create_directories(runtime / "tarvell");
    fs::permissions(runtime / "tarvell", fs::perms::owner_all);
    {
        const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Socket().c_str(), sizeof address.sun_path - 1);
        // bind makes the socket's file, and closing the descriptor does not remove it. What is
        // left is a path on which nobody listens, so a connection to it is refused.
        ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(dead);
    }
    ASSERT_TRUE(StartHeadlessCall());
    // Moves the first node on to the search question. The second door stays at the menu, so the
    // text tells which of the two a watcher is attached to.
    caller->Type("1\r");
    ASSERT_TRUE(Caller().WaitForText(SearchQuestion, Patience));

    // A second door on the same node number leaves the first one's socket alone.
    CallerLine otherLine(CallerLine::Kind::Socket);
    PtyProgram other({.path = TARVELL_BINARY,
                      .arguments = {(dir / "door.cfg").string(), otherLine.LineOption()},
                      .environment = Environment(),
                      .workingDirectory = dir.string(),
                      .callerLine = &otherLine,
                      .withoutTerminal = true});
    ASSERT_TRUE(otherLine.Screen().WaitForText(MenuPrompt, Patience));
    PtyProgram& watcher = Watch({"1"});
    EXPECT_TRUE(watcher.WaitForText(SearchQuestion, Patience)) << "the first node's screen";
    // Ends the second door first: its exit is the moment at which it could remove a socket that is
    // not its own.
    otherLine.Type("5\r");
    EXPECT_TRUE(other.WaitForExit(Patience).exited);
    EXPECT_TRUE(fs::exists(Socket())) << "the second door does not take the first one's socket away";
}

// Doors started together with NODE=AUTO take the lowest numbers whose lock
// no running node holds: a lock left by a node that died is taken again.
TEST_F(WatchTest, NodeAutoTakesTheLowestNumbersNoRunningNodeHolds) {
    const fs::path locks = runtime / "tarvell";
    fs::create_directories(locks);
    fs::permissions(locks, fs::perms::owner_all);
    // The file exists but nobody holds a lock on it, which is what a dead node leaves: flock's
    // lock goes when its last descriptor is closed.
    std::ofstream(locks / "node1.lock");
    // The test itself plays the running node 2. O_CLOEXEC matters because an inherited descriptor
    // would share the lock and keep it after close(held).
    const int held = open((locks / "node2.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    // Declared before the doors, so destroyed after them: the doors are given plain pointers to
    // these lines.
    std::vector<std::unique_ptr<CallerLine>> lines;
    std::vector<std::unique_ptr<PtyProgram>> doors;
    // The doors start without waiting for one another, so they compete for the numbers. Which door
    // gets which is left open; the test checks just the set 1, 3 and 4.
    for (int i = 0; i < 3; ++i) {
        lines.push_back(std::make_unique<CallerLine>(CallerLine::Kind::Socket));
        doors.push_back(std::make_unique<PtyProgram>(
            ProgramOptions{.path = TARVELL_BINARY,
                           .arguments = {(dir / "door.cfg").string(), lines.back()->LineOption(), "NODE=AUTO"},
                           .environment = Environment(),
                           .workingDirectory = dir.string(),
                           .callerLine = lines.back().get(),
                           .withoutTerminal = true}));
    }
    for (const auto& line : lines) ASSERT_TRUE(line->Screen().WaitForText(MenuPrompt, Patience));
    PtyProgram& list = Watch({});
    EXPECT_EQ(list.WaitForExit(Patience).code, 0);
    const std::string listed = list.Screen().Text();
    for (const char* node : {"   1  ", "   3  ", "   4  "})
        EXPECT_NE(listed.find(node + std::string(CallerName)), std::string::npos) << node << "\n" << listed;
    // The lock alone keeps number 2 from being taken. No door runs under it, so it is not listed
    // either.
    EXPECT_EQ(listed.find("   2  "), std::string::npos) << listed;
    close(held);
    for (const auto& line : lines) line->Type("5\r");
    for (const auto& door : doors) EXPECT_TRUE(door->WaitForExit(Patience).exited);
}

}  // namespace
