#pragma once
// Runs a real program as a person at a terminal would: in a pseudo-terminal
// of 80 x 25 whose screen is read through libvterm.
//
//   PtyProgram door({.path = TARVELL_BINARY, .arguments = {"door.cfg", "LOCAL"},
//                    .workingDirectory = dir});
//   ASSERT_TRUE(door.WaitForText("Main Menu"));
//   door.Type("1");  door.Press(Key::Enter);  door.Press(Key::F10);  door.PressAlt('x');
//   EXPECT_EQ(door.Screen().Row(24), "...");           // rows and columns from 1
//   EXPECT_EQ(door.Screen().Cell(1, 1).foreground, 14); // PC colours
//   ExitStatus end = door.WaitForExit();                // fails the test on time-out
//   EXPECT_TRUE(end.exited && end.code == 0);
//
// The caller's side of a call is a CallerLine: a second pseudo-terminal (the
// program opens LINE=/dev/pts/N) or a socket pair (the program inherits one
// end, LINE=FD:n). It has a screen of its own; Close() is a lost carrier.
//
//   CallerLine line(CallerLine::Kind::Socket);
//   PtyProgram door({.path = ..., .arguments = {"door.cfg", line.LineOption()},
//                    .callerLine = &line});
//   ASSERT_TRUE(line.Screen().WaitForText("Welcome"));
//   line.Type("y\r");  line.Close();
//
// Every wait fails the running test (and returns false) on its time-out
// instead of hanging; the screen is printed with the failure. A program still
// running when its PtyProgram goes away is killed.

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// One cell as shown. Colours are PC colours: foreground 0-15, background 0-7
// (8-15 when the terminal was given a bright background); -1 is the
// terminal's default colour, -2 a colour with no PC equivalent.
struct ScreenCell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// A libvterm screen fed from a descriptor by a thread of its own.
class TerminalScreen {
public:
    TerminalScreen(int rows = 25, int columns = 80);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Reads fd (not owned) until end of file or Detach().
    void Attach(int fd);
    void Detach();
    // Feeds bytes directly, as if they had been read.
    void Feed(std::string_view bytes);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // The emulator's size changes, as a terminal window's does.
    void Resize(int rows, int columns);
    ScreenCell Cell(int row, int column) const;  // from 1
    std::string Row(int row) const;              // UTF-8, trailing blanks cut
    std::string Text() const;                    // every row, joined by '\n'
    std::pair<int, int> Cursor() const;          // row, column from 1
    bool CursorVisible() const;
    bool AlternateScreen() const;
    std::string Received() const;                // every byte read so far
    bool Ended() const;                          // end of file on the descriptor

    // Waits until the condition holds (true) or seconds pass (false; no failure added).
    bool WaitUntil(const std::function<bool()>& condition, double seconds);
    // These fail the running test on their time-out.
    bool WaitForText(std::string_view text, double seconds = 10);
    bool WaitForRow(int row, std::string_view text, double seconds = 10);
    // Waits until nothing has arrived for `quiet` seconds (at most `seconds`).
    void WaitForQuiet(double quiet = 0.2, double seconds = 5);

private:
    void ReadLoop(int fd);
    std::string RowLocked(int row) const;
    static int PropertyChanged(int property, void* value, void* self);

    int rows_, columns_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string received_;
    uint64_t generation_ = 0;
    bool ended_ = false;
    bool cursorVisible_ = true;
    bool alternateScreen_ = false;
    int stopFd_ = -1;
    std::thread reader_;
};

// Keys as xterm sends them.
enum class Key {
    Enter, Escape, Backspace, Tab, Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
};
std::string KeySequence(Key key);

struct ExitStatus {
    bool timedOut = true;
    bool exited = false;  // ended by exit(): code holds the exit code
    int code = -1;
    int signal = 0;       // ended by this signal
};

// The caller's end of a line given to the program with LINE=.
class CallerLine {
public:
    enum class Kind { Pty, Socket };
    explicit CallerLine(Kind kind);
    ~CallerLine();
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    std::string LineOption() const;  // "LINE=/dev/pts/N" or "LINE=FD:n"
    int InheritedFd() const { return childFd_; }  // -1 for a pseudo-terminal
    TerminalScreen& Screen() { return screen_; }

    void Type(std::string_view text);
    void Press(Key key);
    // The caller hangs up.
    void Close();
    // The program has its own copy now (called by PtyProgram once started).
    void ReleaseChildEnd();

private:
    Kind kind_;
    int ourFd_ = -1;    // pseudo-terminal master, or our socket end
    int slaveFd_ = -1;  // kept open so the master sees no hang-up before the program opens it
    int childFd_ = -1;
    int childFdNumber_ = -1;  // the number the program is told, also once released
    std::string slavePath_;
    TerminalScreen screen_;
};

struct ProgramOptions {
    std::string path = {};
    std::vector<std::string> arguments = {};
    std::vector<std::pair<std::string, std::string>> environment = {};  // added or replaced
    std::string workingDirectory = {};                                   // "" = the test's
    CallerLine* callerLine = nullptr;                               // its descriptor is inherited
    int rows = 25, columns = 80;                                     // the terminal's size
    // The program gets no terminal at all, as on a board that hands the door
    // only the caller's socket: standard input is /dev/null, and standard
    // output and error go to a pipe that Screen() reads.
    bool withoutTerminal = false;
};

// A program running on the slave side of a pseudo-terminal, 80 x 25 unless
// the options say otherwise (or without a terminal, when they say so).
class PtyProgram {
public:
    explicit PtyProgram(const ProgramOptions& options);
    ~PtyProgram();  // kills the program if it still runs
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    TerminalScreen& Screen() { return screen_; }

    void Type(std::string_view text);
    // ESC is followed by a pause, so that it is not taken as the start of a sequence.
    void Press(Key key);
    void PressAlt(char letter);
    // The terminal window takes a new size; the program is told (SIGWINCH).
    void Resize(int rows, int columns);

    bool WaitForText(std::string_view text, double seconds = 10) { return screen_.WaitForText(text, seconds); }
    bool WaitForRow(int row, std::string_view text, double seconds = 10) {
        return screen_.WaitForRow(row, text, seconds);
    }
    // Fails the test when the program has not ended within seconds.
    ExitStatus WaitForExit(double seconds = 10);
    void Signal(int signalNumber);
    // The terminal stops taking output, as a stalled link does: nothing more
    // is read, and the room it still had is filled, so that the program's
    // next write finds none.
    void StopReading();

    // The terminal's settings now, and as they were before the program started.
    termios TerminalSettings() const;
    const termios& SettingsBeforeStart() const { return before_; }

private:
    void StartWithoutTerminal(const ProgramOptions& options);

    int masterFd_ = -1;
    int outputFd_ = -1;  // the pipe of a program without a terminal
    pid_t pid_ = -1;
    bool reaped_ = false;
    termios before_{};
    TerminalScreen screen_;
};
