// The door with a caller on a pseudo-terminal or a socket named by LINE=:
// what the caller sees, the keys the caller types, and every way a call ends
// from the line's side (the caller hangs up, or the board asks the door to end).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* MenuTitle = "BBS Listing Data Base";
constexpr const char* Prompt = "Select =>";
// Seconds a wait for what the door shows may take on a loaded machine; only
// the end of a call is timed, and that against its own limit.
constexpr double Patience = 30;

std::string DoorSys(bool color) {
    const char* lines[] = {
        "COM1:", "19200", "8", "1", "N", "Y", "N", "N", "N", "JOHN CALLER", "SOMEWHERE, EARTH",
        "555-555-0101", "555-555-0102", "SECRET", "10", "5", "12/01/26", "3600", "60",
        color ? "GR" : "NG", "23", "N", "1,2,3", "1", "12/31/99", "42", "Z", "0", "0", "0", "0",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

std::string ListRecord(int n) {
    char record[105];
    std::snprintf(record, sizeof record, "%-25.25s%-12.12s%-4.4s%-5.5s%-28.28s%-30.30s",
                  ("BOARD NUMBER " + std::to_string(n)).c_str(), "555-555-0199", "9600", "PCB", "Files and mail",
                  "JOHN CALLER");
    return std::string(record, 104);
}

// A board's directory: configuration, DOOR.SYS and a list file.
class Board {
public:
    explicit Board(bool color, int entries = 3) {
        char name[] = "/tmp/remote_call.XXXXXX";
        dir_ = mkdtemp(name);
        Write("door.cfg", (dir_ / "DOOR.SYS").string() + "\r\nTest Board\r\nSam\r\nSysop\r\n");
        Write("DOOR.SYS", DoorSys(color));
        std::string list;
        for (int n = 1; n <= entries; ++n) list += ListRecord(n);
        Write("tarvell.dat", list);
        // An old time stamp shows whether the drop file was written back.
        const timespec old[2] = {{946684800, 0}, {946684800, 0}};
        utimensat(AT_FDCWD, (dir_ / "DOOR.SYS").c_str(), old, 0);
    }
    ~Board() { fs::remove_all(dir_); }

    const fs::path& Dir() const { return dir_; }
    bool DropFileWrittenBack() const {
        struct stat info{};
        return stat((dir_ / "DOOR.SYS").c_str(), &info) == 0 && info.st_mtime != 946684800;
    }

private:
    void Write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file, std::ios::binary) << text; }
    fs::path dir_;
};

// The settings of the caller's pty as the door found them.
struct PtySettings {
    explicit PtySettings(const std::string& lineOption) {
        const std::string path = lineOption.substr(5);
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        taken = fd >= 0 && tcgetattr(fd, &before) == 0;
    }
    ~PtySettings() {
        if (fd >= 0) close(fd);
    }
    termios Now() const {
        termios now{};
        tcgetattr(fd, &now);
        return now;
    }
    bool AsFound() const {
        termios now{};
        if (!taken || tcgetattr(fd, &now) != 0) return false;
        return now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag && now.c_cflag == before.c_cflag &&
               now.c_lflag == before.c_lflag;
    }
    int fd = -1;
    bool taken = false;
    termios before{};
};

struct Call {
    Call(CallerLine::Kind kind, bool color, int entries = 3, const std::string& program = TARVELL_BINARY)
        : board(color, entries),
          line(kind),
          lineSettings(kind == CallerLine::Kind::Pty ? std::make_unique<PtySettings>(line.LineOption()) : nullptr),
          door({.path = program,
                .arguments = {"door.cfg", line.LineOption()},
                .workingDirectory = board.Dir().string(),
                .callerLine = &line}) {}

    bool AtMenu() { return line.Screen().WaitForText(Prompt, Patience) && door.WaitForText(Prompt, Patience); }

    // The call ends as a lost carrier does, within a second.
    void ExpectEndedAsCarrierLoss(Clock::time_point since) {
        const Clock::time_point ended = WhenEnded();
        const ExitStatus end = door.WaitForExit(Patience);
        EXPECT_TRUE(end.exited && end.code == 0) << "signal " << end.signal;
        EXPECT_LT(std::chrono::duration<double>(ended - since).count(), 1.0);
        EXPECT_NE(door.Screen().Received().find("Carrier Dropped..."), std::string::npos);
        EXPECT_TRUE(board.DropFileWrittenBack());
        EXPECT_EQ(door.TerminalSettings().c_lflag, door.SettingsBeforeStart().c_lflag);
    }

    // The moment the door's process ended, seen without reaping it, so that
    // the harness's wait for the last output is not counted.
    Clock::time_point WhenEnded() {
        const auto deadline = Clock::now() + std::chrono::duration<double>(Patience);
        while (Clock::now() < deadline) {
            siginfo_t info{};
            if (waitid(P_PID, door.Pid(), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == door.Pid())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Clock::now();
    }

    Board board;
    CallerLine line;
    // A pseudo-terminal's settings, taken before the door starts.
    std::unique_ptr<PtySettings> lineSettings;
    PtyProgram door;
};

// A caller's terminal shows a bright PC colour as bold with its dark form.
bool ShownIn(const ScreenCell& cell, int pcColor) {
    if (pcColor < 8) return cell.foreground == pcColor && !cell.bold;
    return cell.foreground == pcColor || (cell.foreground == pcColor - 8 && cell.bold);
}

int ColumnOf(const TerminalScreen& screen, int row, char32_t character) {
    for (int column = 1; column <= screen.Columns(); ++column)
        if (screen.Cell(row, column).character == character) return column;
    return 0;
}

int RowWith(const TerminalScreen& screen, const std::string& text) {
    for (int row = 1; row <= screen.Rows(); ++row)
        if (screen.Row(row).find(text) != std::string::npos) return row;
    return 0;
}

class RemoteCall : public ::testing::TestWithParam<CallerLine::Kind> {};

INSTANTIATE_TEST_SUITE_P(Lines, RemoteCall, ::testing::Values(CallerLine::Kind::Pty, CallerLine::Kind::Socket),
                         [](const auto& info) { return info.param == CallerLine::Kind::Pty ? "Pty" : "Socket"; });

TEST_P(RemoteCall, MenuInColourOnBothScreens) {
    Call call(GetParam(), true);
    ASSERT_TRUE(call.AtMenu());
    for (TerminalScreen* screen : {&call.line.Screen(), &call.door.Screen()}) {
        ASSERT_TRUE(screen->WaitForText(MenuTitle, Patience));
        const std::string text = screen->Text();
        EXPECT_NE(text.find("(1) View BBS's in Tarvell"), std::string::npos) << text;
    }
    // The caller's colours: the title bright white, "(1)" with a bright white
    // digit, then light green.
    TerminalScreen& caller = call.line.Screen();
    const int title = RowWith(caller, MenuTitle);
    const int first = RowWith(caller, "(1) View");
    ASSERT_GT(title, 0);
    ASSERT_GT(first, 0);
    // Found by cell: the caller's UTF-8 terminal shows a CP437 byte before a
    // line end as an extra cell, which moves the next row along.
    const int digit = ColumnOf(caller, first, U'1');
    ASSERT_GT(digit, 0);
    EXPECT_TRUE(ShownIn(caller.Cell(title, 29), 15));
    EXPECT_TRUE(ShownIn(caller.Cell(first, digit), 15));
    EXPECT_TRUE(ShownIn(caller.Cell(first, digit + 3), 10));  // "View"
    EXPECT_FALSE(ShownIn(caller.Cell(first, digit + 3), 15));
    call.line.Type("5\r");
    EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
}

TEST_P(RemoteCall, WithoutGraphicsTheCallerGetsNoEscapeSequence) {
    Call call(GetParam(), false);
    ASSERT_TRUE(call.AtMenu());
    call.line.Type("1\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("=>", Patience));
    call.line.Type("\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("BOARD NUMBER 3", Patience));
    EXPECT_EQ(call.line.Screen().Received().find('\x1b'), std::string::npos);
    call.line.Close();
    EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
}

// After the closing text the caller's terminal is in its own colours again
// (what it shows next is not in the door's last colour), unless it has no
// graphics: then nothing but text went to it.
TEST_P(RemoteCall, QuittingGivesTheCallerTheirColoursBack) {
    for (const bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "graphics" : "no graphics");
        Call call(GetParam(), graphics);
        ASSERT_TRUE(call.AtMenu());
        call.line.Type("5\r");
        EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
        TerminalScreen& caller = call.line.Screen();
        const std::string closing = "Returning you to Test Board\r\n";
        ASSERT_TRUE(caller.WaitForText("Returning you to Test Board", Patience));
        caller.WaitForQuiet();  // the door has ended: the rest is on its way
        const std::string received = caller.Received();
        ASSERT_NE(received.find(closing), std::string::npos) << received;
        EXPECT_EQ(received.ends_with(closing + "\x1b[0m"), graphics) << received.substr(received.size() - 60);
        EXPECT_EQ(received.find('\x1b') == std::string::npos, !graphics);
        caller.Feed("prompt$");
        const ScreenCell after = caller.Cell(caller.Cursor().first, caller.Cursor().second - 1);
        EXPECT_EQ(after.character, U'$');
        EXPECT_EQ(after.foreground, -1);
        EXPECT_EQ(after.background, -1);
        EXPECT_FALSE(after.bold);
    }
}

TEST_P(RemoteCall, KeysTypedByTheCallerShowOnBothScreens) {
    Call call(GetParam(), true);
    ASSERT_TRUE(call.AtMenu());
    call.line.Type("7");
    EXPECT_TRUE(call.line.Screen().WaitForText("Select => 7", Patience));
    EXPECT_TRUE(call.door.WaitForText("Select => 7", Patience));
    call.line.Type("\r");  // no such choice: the menu again
    call.line.Type("1\r");
    EXPECT_TRUE(call.line.Screen().WaitForText("=>", Patience));
    call.line.Type("\r");
    EXPECT_TRUE(call.line.Screen().WaitForText("BOARD NUMBER 2", Patience));
    EXPECT_TRUE(call.door.WaitForText("BOARD NUMBER 2", Patience));
    call.line.Close();
    EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
}

// A search result longer than the screen runs on without pauses; the rows
// that stay on the sysop's screen are the last the caller's screen keeps
// (which has the two status rows more).
TEST_P(RemoteCall, ALongSearchEndsWithTheSameRowsOnBothScreens) {
    Call call(GetParam(), true, 90);
    ASSERT_TRUE(call.AtMenu());
    call.line.Type("1\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("=>", Patience));
    call.line.Type("BOARD\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("to continue.", Patience));
    ASSERT_TRUE(call.door.WaitForText("to continue.", Patience));
    const auto listed = [](const TerminalScreen& screen) {
        std::vector<std::string> rows;
        for (int row = 1; row <= screen.Rows(); ++row)
            if (screen.Row(row).find("BOARD NUMBER") != std::string::npos) rows.push_back(screen.Row(row));
        return rows;
    };
    const std::vector<std::string> sysop = listed(call.door.Screen());
    ASSERT_GE(sysop.size(), 10u) << call.door.Screen().Text();
    EXPECT_NE(sysop.back().find("BOARD NUMBER 90 "), std::string::npos) << call.door.Screen().Text();
    const std::vector<std::string> caller = listed(call.line.Screen());
    ASSERT_GE(caller.size(), sysop.size()) << call.line.Screen().Text();
    EXPECT_EQ(sysop, std::vector<std::string>(caller.end() - static_cast<std::ptrdiff_t>(sysop.size()), caller.end()))
        << call.door.Screen().Text() << "\n--\n"
        << call.line.Screen().Text();
    // The fields keep their colours: the name light green, the number white.
    for (TerminalScreen* screen : {&call.door.Screen(), &call.line.Screen()}) {
        const int last = RowWith(*screen, "BOARD NUMBER 90 ");
        ASSERT_GT(last, 0);
        EXPECT_TRUE(ShownIn(screen->Cell(last, 1), 10));
        EXPECT_TRUE(ShownIn(screen->Cell(last, 27), 15));
    }
    call.line.Close();
    EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
}

TEST_P(RemoteCall, HangUpAtAPrompt) {
    Call call(GetParam(), true);
    ASSERT_TRUE(call.AtMenu());
    const auto since = Clock::now();
    call.line.Close();
    call.ExpectEndedAsCarrierLoss(since);
}

TEST_P(RemoteCall, HangUpDuringOutput) {
    Call call(GetParam(), true, 10000);
    ASSERT_TRUE(call.AtMenu());
    call.line.Type("1\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("=>", Patience));
    call.line.Type("BOARD\r");  // a search result runs on without pauses
    ASSERT_TRUE(call.line.Screen().WaitForText("BOARD NUMBER 1", Patience));
    const auto since = Clock::now();
    call.line.Close();
    call.ExpectEndedAsCarrierLoss(since);
}

TEST_P(RemoteCall, HangUpDuringAPause) {
    Call call(GetParam(), true);
    ASSERT_TRUE(call.AtMenu());
    call.line.Type("5\r");  // the information screen, then a pause of three seconds
    // The screen ends with its address line, the rule and three line ends;
    // the pause follows them.
    ASSERT_TRUE(call.line.Screen().WaitUntil(
        [&] {
            const std::string received = call.line.Screen().Received();
            return received.find("1:999/412") != std::string::npos && received.ends_with("\r\n\r\n\r\n");
        },
        Patience));
    const auto since = Clock::now();
    call.line.Close();
    call.ExpectEndedAsCarrierLoss(since);
}

// The line is still up, so its settings can be checked as the door leaves it.
// A board (or a sysop's Ctrl-C on the board's console) may send any of these.
TEST_P(RemoteCall, EndRequestDuringACall) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Call call(GetParam(), true);
        const PtySettings* settings = call.lineSettings.get();
        ASSERT_TRUE(call.AtMenu());
        if (settings) {
            EXPECT_EQ(settings->Now().c_lflag & ICANON, 0u) << "the door runs the line raw";
        }
        const auto since = Clock::now();
        call.door.Signal(signalNumber);
        call.ExpectEndedAsCarrierLoss(since);
        if (settings) {
            EXPECT_TRUE(settings->AsFound());
        }
    }
}

// A sysop's terminal that stops reading (a stalled link, a paused terminal)
// holds up nothing: the caller gets a long listing in full, and a hang-up
// after it ends the call as at any other time.
TEST_P(RemoteCall, ASysopTerminalThatIsNeverReadHoldsUpNothing) {
    Call call(GetParam(), true, 2000);
    call.door.StopReading();
    ASSERT_TRUE(call.line.Screen().WaitForText(Prompt, Patience));
    call.line.Type("1\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("=>", Patience));
    call.line.Type("BOARD\r");
    ASSERT_TRUE(call.line.Screen().WaitForText("BOARD NUMBER 2000 ", Patience));
    const auto since = Clock::now();
    call.line.Close();
    const Clock::time_point ended = call.WhenEnded();
    EXPECT_LT(std::chrono::duration<double>(ended - since).count(), 1.0);
    const ExitStatus end = call.door.WaitForExit(Patience);
    EXPECT_TRUE(end.exited && end.code == 0) << "signal " << end.signal;
    EXPECT_TRUE(call.board.DropFileWrittenBack());
    EXPECT_EQ(call.door.TerminalSettings().c_lflag, call.door.SettingsBeforeStart().c_lflag);
}

// The door's own screens never page; a test program with the More prompt on
// shows more lines than a page holds. The call ends at the prompt either way
// a board sees it end: the caller hangs up, or the board sends SIGHUP (the
// line is still up then, so its settings can be checked).
TEST_P(RemoteCall, CallEndsAtTheMorePrompt) {
    for (const bool callerHangsUp : {true, false}) {
        SCOPED_TRACE(callerHangsUp ? "caller hangs up" : "board sends SIGHUP");
        Call call(GetParam(), true, 3, TEST_PROGRAM_DIR "/paged_call");
        const PtySettings* settings = call.lineSettings.get();
        ASSERT_TRUE(call.line.Screen().WaitForText("More [Y]es, [N]o, [C]ontinous?", Patience));
        ASSERT_TRUE(call.door.WaitForText("More [Y]es, [N]o, [C]ontinous?", Patience));
        // The prompt stands at the end of the 25th line, before its line end.
        EXPECT_NE(call.line.Screen().Received().find("Paged line 25"), std::string::npos);
        const auto since = Clock::now();
        if (callerHangsUp) call.line.Close();
        else call.door.Signal(SIGHUP);
        call.ExpectEndedAsCarrierLoss(since);
        EXPECT_EQ(call.door.Screen().Received().find("Paged line 26"), std::string::npos)
            << "the output went on past the prompt";
        EXPECT_NE(call.door.Screen().Received().find("Paged call over"), std::string::npos);
        if (settings && !callerHangsUp) {
            EXPECT_TRUE(settings->AsFound());
        }
    }
}

// Answered, the More prompt leaves every line where it was: the numbers of
// the paged lines follow each other without a gap on both screens.
TEST_P(RemoteCall, PagedOutputKeepsEveryLine) {
    Call call(GetParam(), true, 3, TEST_PROGRAM_DIR "/paged_call");
    ASSERT_TRUE(call.line.Screen().WaitForText("More [Y]es, [N]o, [C]ontinous?", Patience));
    call.line.Type("y");
    EXPECT_TRUE(call.door.WaitForExit(Patience).exited);
    ASSERT_TRUE(call.line.Screen().WaitForText("Paged call over", Patience));
    // The whole call on a screen tall enough for it, and the sysop's screen
    // as it stood before the door left it.
    TerminalScreen caller(60, 80);
    caller.Feed(call.line.Screen().Received());
    const std::string local = call.door.Screen().Received();
    TerminalScreen sysop;
    sysop.Feed(local.substr(0, local.rfind("\x1b[?1049l")));
    for (const TerminalScreen* screen : {&caller, &sysop}) {
        std::vector<int> numbers;
        for (int row = 1; row <= screen->Rows(); ++row) {
            const std::string text = screen->Row(row);
            if (text.starts_with("Paged line ")) numbers.push_back(std::stoi(text.substr(11)));
        }
        ASSERT_FALSE(numbers.empty()) << screen->Text();
        EXPECT_EQ(numbers.back(), 40) << screen->Text();
        EXPECT_LE(numbers.front(), 25) << screen->Text();
        for (size_t at = 1; at < numbers.size(); ++at) EXPECT_EQ(numbers[at], numbers[at - 1] + 1) << screen->Text();
    }
}

}  // namespace
