// The door behind a board's telnet listener, called with the clients Linux
// boards' callers use (telnet, busybox telnet, socat) and with a raw socket
// client that sends exactly the bytes a test gives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* Prompt = "Select =>";
constexpr const char* PausePrompt = "to continue.";
// Seconds a wait for what the door shows may take on a loaded machine.
constexpr double Patience = 30;

std::string Field(const std::string& value, size_t width) {
    std::string field = value.substr(0, width);
    field.resize(width, ' ');
    return field;
}

std::string Record(const std::string& name) {
    return Field(name, 25) + Field("555-0100", 12) + Field("2400", 4) + Field("MAX", 5) + Field("", 28) +
           Field("SOMEONE ELSE", 30);
}

std::string DoorSys() {
    const char* lines[] = {
        "COM1:", "0", "8", "1", "N", "Y", "N", "N", "N", "JOHN CALLER", "SOMEWHERE, EARTH",
        "555-555-0101", "555-555-0102", "SECRET", "10", "5", "12/01/26", "3600", "60",
        "GR", "23", "N", "1,2,3", "1", "12/31/99", "42", "Z", "0", "0", "0", "0",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// A board's directory, and its door run behind the listener on a free port.
// The rate in DOOR.SYS is 0, as telnet boards write it.
class ListenedDoor {
public:
    explicit ListenedDoor(const std::vector<std::string>& names, const std::vector<std::string>& options = {}) {
        char pattern[] = "/tmp/telnet_call.XXXXXX";
        dir_ = mkdtemp(pattern);
        Write("door.cfg", (dir_ / "DOOR.SYS").string() + "\r\nTest Board\r\nSam\r\nSysop\r\n");
        Write("DOOR.SYS", DoorSys());
        std::string list;
        for (const std::string& name : names) list += Record(name);
        Write("tarvell.dat", list);
        std::vector<std::string> arguments = {TARVELL_BINARY, "door.cfg"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        door_ = std::make_unique<PtyProgram>(ProgramOptions{.path = TEST_PROGRAM_DIR "/door_listener",
                                                            .arguments = arguments,
                                                            .workingDirectory = dir_.string()});
    }
    ~ListenedDoor() {
        door_.reset();
        fs::remove_all(dir_);
    }

    // The port, once the listener has told it.
    std::string Port() {
        const std::string said = "listening on port ";
        if (!door_->WaitForText(said, Patience)) return "0";
        const std::string row = door_->Screen().Row(1);
        return row.substr(row.find(said) + said.size());
    }
    PtyProgram& Door() { return *door_; }
    std::string List() const {
        std::ifstream in(dir_ / "tarvell.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file, std::ios::binary) << text; }
    fs::path dir_;
    std::unique_ptr<PtyProgram> door_;
};

const char* const AddQuestions[] = {"What is the BBS Name?", "What is the BBS Phone Number?",
                                    "What is the highest Baud Rate?", "What Software is this BBS running?",
                                    "What are some Highlights or Comments for this BBS?", "Internet address (host or host:port, Enter for none)?"};

// A socket client that speaks no telnet: what it types goes as it stands.
class RawCaller {
public:
    // Reading::Later: a client that reads nothing until StartReading, with a
    // small window, so that what the door sends soon fills the line.
    enum class Reading { AtOnce, Later };
    explicit RawCaller(const std::string& port, Reading reading = Reading::AtOnce) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval sendPatience{static_cast<time_t>(Patience), 0};
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &sendPatience, sizeof sendPatience);
        const int smallWindow = 4096;
        if (reading == Reading::Later) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &smallWindow, sizeof smallWindow);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::atoi(port.c_str())));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "could not call the door on port " << port;
            return;
        }
        if (reading == Reading::AtOnce) StartReading();
    }
    void StartReading() { screen_.Attach(fd_); }
    ~RawCaller() { Close(); }
    TerminalScreen& Screen() { return screen_; }
    void Type(std::string_view bytes) {
        if (fd_ < 0 || send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "could not type to the door";
    }
    // Waits for bytes from the door; returns when they were seen.
    std::chrono::steady_clock::time_point SeenAt(std::string_view bytes) {
        EXPECT_TRUE(screen_.WaitUntil([&] { return screen_.Received().find(bytes) != std::string::npos; }, Patience))
            << "never came: " << bytes;
        return std::chrono::steady_clock::now();
    }
    // Types an answer once its question is on the screen.
    void Answer(std::string_view question, std::string_view bytes) {
        ASSERT_TRUE(screen_.WaitForText(question, Patience));
        Type(bytes);
    }
    // From the menu: an entry added with this name and phone number typed as
    // they stand (the rest left empty), then the call ended.
    void AddThenQuit(std::string_view name, std::string_view phone) {
        Answer(Prompt, "2\r");
        Answer(AddQuestions[0], name);
        Answer(AddQuestions[1], phone);
        for (const char* question : {AddQuestions[2], AddQuestions[3], AddQuestions[4], AddQuestions[5]})
            Answer(question, "\r");
        Answer(Prompt, "5\r");
    }
    void Close() {
        screen_.Detach();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    TerminalScreen screen_;
};

// Types an answer and Enter on the client's terminal once its question shows.
void AnswerOn(PtyProgram& caller, std::string_view question, std::string_view text) {
    ASSERT_TRUE(caller.WaitForText(question, Patience));
    caller.Type(text);
    caller.Press(Key::Enter);
}

// From the menu: an entry added with these answers, then the call ended.
void AddThenQuit(PtyProgram& caller, const std::vector<std::string>& answers) {
    AnswerOn(caller, Prompt, "2");
    for (size_t i = 0; i < answers.size(); ++i) AnswerOn(caller, AddQuestions[i], answers[i]);
    AnswerOn(caller, Prompt, "5");
}

// A client program on a terminal of its own.
struct Client {
    const char* name;
    std::vector<std::string> (*command)(const std::string& port);
};

const Client Clients[] = {
    // A "-" before the port: telnet negotiates as it does on the telnet port.
    {"Telnet",
     [](const std::string& port) { return std::vector<std::string>{"/usr/bin/telnet", "--", "127.0.0.1", "-" + port}; }},
    {"BusyboxTelnet",
     [](const std::string& port) { return std::vector<std::string>{"/usr/bin/busybox", "telnet", "127.0.0.1", port}; }},
    {"Socat", [](const std::string& port) { return std::vector<std::string>{"/usr/bin/socat", "-", "TCP:127.0.0.1:" + port}; }},
};

class TelnetClient : public ::testing::TestWithParam<Client> {};

INSTANTIATE_TEST_SUITE_P(Clients, TelnetClient, ::testing::ValuesIn(Clients),
                         [](const auto& info) { return std::string(info.param.name); });

// Menu, a search, an entry added, quit: the way a caller goes through the door.
TEST_P(TelnetClient, AWholeCall) {
    ListenedDoor board({"FIRST HARBOUR", "SECOND HARBOUR"});
    const std::vector<std::string> command = GetParam().command(board.Port());
    PtyProgram caller({.path = command[0], .arguments = {command.begin() + 1, command.end()}});
    TerminalScreen& screen = caller.Screen();
    AnswerOn(caller, Prompt, "1");
    AnswerOn(caller, "Type BBS Name to Search for", "SECOND");
    ASSERT_TRUE(screen.WaitForText("SECOND HARBOUR", Patience));
    EXPECT_EQ(screen.Text().find("FIRST HARBOUR"), std::string::npos) << screen.Text();
    AnswerOn(caller, PausePrompt, "");
    AddThenQuit(caller, {"Night Harbor", "555-0123", "9600", "MAX", "Files", ""});
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
    const std::string list = board.List();
    ASSERT_EQ(list.size(), 3u * 104) << list;
    EXPECT_EQ(list.substr(208, 46), Field("Night Harbor", 25) + Field("555-0123", 12) + "9600MAX  ");
}

// A telnet client goes to character mode without an echo of its own: a key
// reaches the door (and the sysop's screen) as it is typed, and shows once.
TEST_P(TelnetClient, KeysGoAsTypedAndShowOnce) {
    ListenedDoor board({"FIRST HARBOUR"});
    const std::vector<std::string> command = GetParam().command(board.Port());
    PtyProgram caller({.path = command[0], .arguments = {command.begin() + 1, command.end()}});
    ASSERT_TRUE(caller.WaitForText(Prompt, Patience));
    ASSERT_TRUE(board.Door().WaitForText(Prompt, Patience));
    caller.Type("4");
    // socat sends a line at its end, and its terminal echoes it.
    const bool lineAtATime = std::string(GetParam().name) == "Socat";
    if (!lineAtATime) {
        ASSERT_TRUE(board.Door().WaitForText("Select => 4", Patience));
        ASSERT_TRUE(caller.WaitForText("Select => 4", Patience));
        const TerminalScreen& screen = caller.Screen();
        for (int row = 1; row <= screen.Rows(); ++row) EXPECT_EQ(screen.Row(row).find("=> 44"), std::string::npos);
    }
    caller.Press(Key::Enter);
    ASSERT_TRUE(board.Door().WaitForText(PausePrompt, Patience));
}

TEST(RawTelnetCaller, EveryLineEndIsOneEnter) {
    ListenedDoor board({"FIRST HARBOUR"});
    RawCaller caller(board.Port());
    caller.Answer(Prompt, "1\r\n");
    caller.Answer("Type BBS Name to Search for", "FIRST\n");
    caller.Answer("FIRST HARBOUR", "");
    caller.Answer(PausePrompt, "\r\0"s);
    caller.Answer(Prompt, "5\r");
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

TEST(RawTelnetCaller, KeysAndAWindowSizeInTheMiddleOfAnAnswer) {
    ListenedDoor board({});
    RawCaller caller(board.Port());
    // DEL rubs out the x, the arrow keys go nowhere, the window size report
    // between "Ha" and "rbor" is telnet's.
    caller.AddThenQuit("Nighx\x7f\x1b[D\x1bOC\x9b" "A Ha\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x28\xff\xf0rbor\r"s, "555\r");
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
    const std::string list = board.List();
    ASSERT_EQ(list.size(), 104u);
    EXPECT_EQ(list.substr(0, 37), Field("Nigh Harbor", 25) + Field("555", 12));
    // The echo of the name: no escape sequence and no telnet went back.
    EXPECT_NE(caller.Screen().Received().find("Nighx\b \b Harbor"), std::string::npos);
}

// IAC WILL NAWS and the window's size, as a client reports it.
std::string WindowSize(int columns, int rows) {
    return "\xff\xfb\x1f\xff\xfa\x1f"s + char(columns >> 8) + char(columns & 0xFF) + char(rows >> 8) +
           char(rows & 0xFF) + "\xff\xf0";
}

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A page of the list holds what the caller's window has room for (the
// headings, an empty line and the pause take five rows); a new size counts
// from the next page.
TEST(RawTelnetCaller, PagesFitTheReportedWindowAndFollowAResize) {
    std::vector<std::string> names;
    for (int n = 1; n <= 70; ++n) names.push_back("Board " + std::to_string(n));
    const struct {
        int columns, rows, listed;
    } cases[] = {{60, 20, 15}, {80, 24, 19}, {80, 25, 19}, {100, 50, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        ListenedDoor board(names);
        RawCaller caller(board.Port());
        caller.Type(WindowSize(c.columns, c.rows));
        caller.Answer(Prompt, "1\r");
        caller.Answer("Type BBS Name to Search for", "\r");
        auto pauses = [&](int count) {
            return caller.Screen().WaitUntil(
                [&] { return Occurrences(caller.Screen().Received(), PausePrompt) >= count; }, Patience);
        };
        ASSERT_TRUE(pauses(1));
        std::string shown = caller.Screen().Received();
        EXPECT_NE(shown.find("Board " + std::to_string(c.listed) + " "), std::string::npos);
        EXPECT_EQ(shown.find("Board " + std::to_string(c.listed + 1) + " "), std::string::npos);
        if (c.rows != 20) continue;
        // Grown to 50 rows while the first page waits: the next page has 45.
        caller.Type(WindowSize(80, 50) + "\r");
        ASSERT_TRUE(pauses(2));
        shown = caller.Screen().Received();
        EXPECT_NE(shown.find("Board 60 "), std::string::npos);
        EXPECT_EQ(shown.find("Board 61 "), std::string::npos);
    }
}

// A byte 0xFF in an entry is data: doubled for the client, shown by it.
TEST(RawTelnetCaller, AnEntryHoldingByte255IsListed) {
    ListenedDoor board({"ONE\xffTWO HARBOUR"});
    RawCaller caller(board.Port());
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText(PausePrompt, Patience));
    EXPECT_NE(caller.Screen().Received().find("ONE\xff\xffTWO HARBOUR"), std::string::npos);
    caller.Close();
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

TEST(TelnetClientProgram, ShowsAnEntryHoldingByte255) {
    ListenedDoor board({"ONE\xffTWO HARBOUR"});
    const std::string port = board.Port();
    PtyProgram caller({.path = "/usr/bin/telnet", .arguments = {"--", "127.0.0.1", "-" + port}});
    ASSERT_TRUE(caller.WaitForText(Prompt, Patience));
    caller.Type("1");
    caller.Press(Key::Enter);
    ASSERT_TRUE(caller.WaitForText("Type BBS Name to Search for", Patience));
    caller.Press(Key::Enter);
    ASSERT_TRUE(caller.WaitForText("TWO HARBOUR", Patience));
    const std::string text = caller.Screen().Text();
    const size_t two = text.find("TWO HARBOUR");
    EXPECT_NE(text.rfind("ONE", two), std::string::npos) << text;
}

// telnet on a UTF-8 terminal, with the option UTF8.
TEST(TelnetClientProgram, AUtf8CallerSeesUnicodeAndAddsStrasse) {
    ListenedDoor board({"Caf\x82 Terminus"}, {"UTF8"});
    const std::string port = board.Port();
    PtyProgram caller({.path = "/usr/bin/telnet", .arguments = {"--", "127.0.0.1", "-" + port}});
    ASSERT_TRUE(caller.WaitForText("\u2500\u2500\u2500", Patience));  // the menu's rule
    AnswerOn(caller, Prompt, "1");
    AnswerOn(caller, "Type BBS Name to Search for", "");
    ASSERT_TRUE(caller.WaitForText("Café Terminus", Patience));
    AnswerOn(caller, PausePrompt, "");
    AddThenQuit(caller, {"Straße", "555", "", "", "", ""});
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
    const std::string list = board.List();
    ASSERT_EQ(list.size(), 2u * 104);
    EXPECT_EQ(list.substr(104, 25), Field("Stra\xe1" "e", 25));
}

// What a client sends in one write, however long, is all read: a
// subnegotiation cut by a full input ring left the door waiting for its end
// for ever, deaf to every key after it.
TEST(RawTelnetCaller, AKeyAfterAFloodInOneWriteIsAnswered) {
    const std::string iacSb = "\xff\xfa\x18\x00"s, iacSe = "\xff\xf0"s;
    const std::string floods[] = {
        std::string(8190, '\0') + iacSb + std::string(100, 'x') + iacSe,  // NULs fill the ring first
        iacSb + std::string(10000, 'x') + iacSe,                          // a terminal type beyond the limit
    };
    for (const std::string& flood : floods) {
        ListenedDoor board({"HARBOUR LIGHT"});
        RawCaller caller(board.Port());
        ASSERT_TRUE(caller.Screen().WaitForText(Prompt, Patience));
        caller.Type(flood + "1\r");
        EXPECT_TRUE(caller.Screen().WaitForText("Type BBS Name to Search for", Patience)) << flood.size();
    }
}

// A client floods negotiation and reads none of the answers: the door
// answers what the line takes, and still reads the key that follows and
// answers it (on the sysop's screen; the caller reads it later).
TEST(RawTelnetCaller, AClientThatReadsNoAnswersIsStillHeard) {
    ListenedDoor board({"HARBOUR LIGHT"});
    RawCaller caller(board.Port(), RawCaller::Reading::Later);
    ASSERT_TRUE(board.Door().WaitForText(Prompt, Patience));
    std::string flood;
    for (int turn = 0; turn < 500000; ++turn) flood += "\xff\xfb\x18\xff\xfc\x18"s;  // WILL, WONT TERMINAL-TYPE
    caller.Type(flood + "1\r");
    EXPECT_TRUE(board.Door().WaitForText("Type BBS Name to Search for", Patience));
    caller.StartReading();
    EXPECT_TRUE(caller.Screen().WaitForText("Type BBS Name to Search for", Patience));
}

// A caller whose terminal answers the door's cursor probe as a UTF-8
// terminal does sees Unicode; what is typed is stored in code page 437.
TEST(RawTelnetCaller, AUtf8TerminalIsFoundAndSpokenTo) {
    ListenedDoor board({"Caf\x82 Terminus"});
    RawCaller caller(board.Port());
    // The answer may come before the question: the door reads it once it asks.
    caller.Type("\x1b[1;2R");
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText("Café Terminus", Patience));
    EXPECT_NE(caller.Screen().Text().find("\u2500\u2500\u2500"), std::string::npos);  // the rules
    EXPECT_EQ(caller.Screen().Received().find('\xc4'), std::string::npos) << "a CP437 byte went out";
    caller.Answer(PausePrompt, "\r");
    // "Straße", with an "é" typed and rubbed out: one character, one rub-out.
    caller.AddThenQuit("Stra\xc3\x9f\xc3\xa9\x7f" "e\r", "555\r");
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
    const std::string list = board.List();
    ASSERT_EQ(list.size(), 2u * 104);
    EXPECT_EQ(list.substr(104, 25), Field("Stra\xe1" "e", 25));
    EXPECT_NE(caller.Screen().Received().find("Stra\xc3\x9f\xc3\xa9\b \be"), std::string::npos);
}

// A UTF-8 terminal behind a slow link, 150 ms each way (the delay made here):
// its client offers telnet options of its own at once, then answers each
// request, and its terminal the probe, a round trip after the door sent
// them. Its terminal type names no character set, so only the probe's answer
// tells: the door waits for it as long as this line needs, not merely until
// the first telnet it hears.
TEST(RawTelnetCaller, AUtf8TerminalBehindASlowLinkIsFound) {
    constexpr auto OneWay = std::chrono::milliseconds(150);
    ListenedDoor board({"Caf\x82 Terminus"});
    RawCaller caller(board.Port());
    std::this_thread::sleep_for(OneWay);
    caller.Type("\xff\xfb\x1f\xff\xfb\x18"s);  // WILL NAWS, WILL TERMINAL-TYPE
    std::this_thread::sleep_until(caller.SeenAt("\x1b[6n") + 2 * OneWay);
    caller.Type("\x1b[1;2R");
    std::this_thread::sleep_until(caller.SeenAt("\xff\xfa\x18\x01\xff\xf0"s) + 2 * OneWay);  // SEND your type
    caller.Type("\xff\xfa\x18\x00xterm\xff\xf0"s);
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText("Café Terminus", Patience)) << caller.Screen().Received();
    caller.Close();
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

// A client that leaves Nagle's algorithm on, as telnet does: its terminal's
// answer to the probe, written right after the terminal type, waits in the
// client until the door acknowledges the type. The door acknowledges at once
// rather than after its usual delay, so that the answer comes in time.
TEST(RawTelnetCaller, AProbeAnswerHeldBehindTheTerminalTypeIsWaitedFor) {
    ListenedDoor board({"Caf\x82 Terminus"});
    RawCaller caller(board.Port());
    caller.SeenAt("\xff\xfd\x18"s);  // DO TERMINAL-TYPE
    caller.Type("\xff\xfb\x18"s);
    caller.SeenAt("\xff\xfa\x18\x01\xff\xf0"s);  // SEND your type
    caller.Type("\xff\xfa\x18\x00xterm\xff\xf0"s);
    caller.Type("\x1b[1;2R");
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText(PausePrompt, Patience));
    EXPECT_NE(caller.Screen().Received().find("Caf\xc3\xa9 Terminus"), std::string::npos);
    caller.Close();
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

// A page pause on TCP: the page and its prompt reach the caller while the
// door waits, and Enter brings the rest.
TEST(RawTelnetCaller, APagePauseShowsThePageAndEnterTheRest) {
    std::vector<std::string> names;
    for (int n = 1; n <= 25; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "BOARD %02d", n);
        names.push_back(name);
    }
    ListenedDoor board(names);
    RawCaller caller(board.Port());
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText(PausePrompt, Patience));
    EXPECT_NE(caller.Screen().Text().find("BOARD 19"), std::string::npos) << caller.Screen().Text();
    EXPECT_EQ(caller.Screen().Received().find("BOARD 20"), std::string::npos);
    caller.Type("\r");
    ASSERT_TRUE(caller.Screen().WaitForText("BOARD 25", Patience));
    caller.Close();
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

// Without an answer to the probe the caller keeps code page 437, unless the
// terminal type names UTF-8; the option UTF8 decides it without asking.
TEST(RawTelnetCaller, CharacterSetByOptionTerminalTypeOrDefault) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string sentFirst;
        bool utf8, probed;
    };
    const Case cases[] = {
        {"no answer", {}, "", false, true},
        {"terminal type", {}, "\xff\xfb\x18\xff\xfa\x18\x00xterm-utf8\xff\xf0"s, true, true},
        {"option", {"UTF8"}, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListenedDoor board({"Caf\x82 Terminus"}, c.options);
        RawCaller caller(board.Port());
        caller.Type(c.sentFirst);
        caller.Answer(Prompt, "1\r");
        caller.Answer("Type BBS Name to Search for", "\r");
        ASSERT_TRUE(caller.Screen().WaitForText(PausePrompt, Patience));
        const std::string received = caller.Screen().Received();
        EXPECT_EQ(received.find("Caf\xc3\xa9 Terminus") != std::string::npos, c.utf8);
        EXPECT_EQ(received.find("Caf\x82 Terminus") != std::string::npos, !c.utf8);
        EXPECT_EQ(received.find("\x1b[6n") != std::string::npos, c.probed);
        caller.Close();
        EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
    }
}

// NOTELNET: the bytes of telnet are the caller's as they stand, and none goes out.
TEST(RawTelnetCaller, NoTelnetLeavesTheBytesAlone) {
    ListenedDoor board({"ONE\xffTWO HARBOUR"}, {"NOTELNET"});
    RawCaller caller(board.Port());
    caller.Answer(Prompt, "1\r");
    caller.Answer("Type BBS Name to Search for", "\r");
    ASSERT_TRUE(caller.Screen().WaitForText(PausePrompt, Patience));
    const std::string received = caller.Screen().Received();
    EXPECT_NE(received.find("ONE\xffTWO HARBOUR"), std::string::npos);
    EXPECT_EQ(received.find("\xff\xfb"), std::string::npos);
    caller.Close();
    EXPECT_TRUE(board.Door().WaitForExit(Patience).exited);
}

}  // namespace
