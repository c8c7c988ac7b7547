// The sysop's terminal: shows the console's cell array and is the local keyboard.
#include "driver/local_terminal/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver/console/console_window.h"
#include "driver/console/key_decoder.h"
#include "driver/console/paint_pacing.h"
#include "driver/console/screen_image.h"
#include "driver/console/screen_sink.h"
#include "driver/console/video_memory.h"
#include "driver/local_terminal/local_terminal_hooks.h"
#include "driver/local_terminal/terminal_charset.h"
#include "driver/serial/serial_driver.h"
#include "driver/system/program_end.h"
#include "driver/system/steady_time.h"
#include "driver/system/wakeup.h"
#include "driver/system/whole_rounding.h"
#include "driver/watch/watch_server.h"

namespace {

constexpr char EnterAlternateScreen[] = "\x1b[?1049h\x1b[H\x1b[0m\x1b[2J";
constexpr char LeaveAlternateScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// How long the terminal is waited for when it is handed back (program end,
// the sysop's shell): a stalled one must not hold up the end of the call.
constexpr int HandBackPatienceMs = 250;

// What the restorer needs, in plain variables: it may run in a signal handler.
termios savedSettings;
int settingsFd = -1;
volatile sig_atomic_t rawApplied = 0;
volatile sig_atomic_t onAlternateScreen = 0;
int savedOutputFlags = 0;
volatile sig_atomic_t nonBlockingApplied = 0;
char keptScreen[64 * 1024];
volatile size_t keptScreenLength = 0;

bool disabled = false;
bool started = false;
bool present = false;
bool suspended = false;
// Set by SIGWINCH: the size is read again before the next frame.
volatile sig_atomic_t sizeChanged = 1;
constexpr int outputFd = STDOUT_FILENO;
int keyboardFd = -1;
bool keyboardAlive = false;
ScreenSink sink(outputFd);
KeyDecoder decoder;
double lastPaint = -1;

// Async-signal-safe, as what follows up to HandBackTerminal.
timespec MillisecondsFromNow(int milliseconds) {
    timespec when{};
    clock_gettime(CLOCK_MONOTONIC, &when);
    when.tv_nsec += milliseconds % 1000 * 1000000L;
    when.tv_sec += milliseconds / 1000 + when.tv_nsec / 1000000000L;
    when.tv_nsec %= 1000000000L;
    return when;
}

int MillisecondsUntil(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long left = (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
    return left > 0 ? static_cast<int>(left) : 0;
}

// Writes what the terminal takes before the deadline.
bool WritePatiently(const char* data, size_t length, const timespec& deadline) {
    while (length > 0) {
        const ssize_t written = write(outputFd, data, length);
        if (written > 0) {
            data += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        const int patience = MillisecondsUntil(deadline);
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && patience > 0) {
            pollfd out{outputFd, POLLOUT, 0};
            poll(&out, 1, patience);
            continue;
        }
        return false;
    }
    return true;
}

// Output that waits for the terminal would stop the whole call.
bool ApplyNonBlocking() {
    savedOutputFlags = fcntl(outputFd, F_GETFL);
    if (savedOutputFlags < 0 || fcntl(outputFd, F_SETFL, savedOutputFlags | O_NONBLOCK) != 0) return false;
    nonBlockingApplied = 1;
    return true;
}

// Standard output may share its flags with the board's own descriptors.
void RestoreBlocking() {
    if (!nonBlockingApplied) return;
    fcntl(outputFd, F_SETFL, savedOutputFlags);
    nonBlockingApplied = 0;
}

// The terminal as it was found: normal screen (with the kept lines),
// settings and flags. What a frame left unsent is abandoned; the escape
// that leaves the screen ends any sequence it cut.
void HandBackTerminal() {
    const timespec deadline = MillisecondsFromNow(HandBackPatienceMs);
    if (onAlternateScreen) {
        WritePatiently(LeaveAlternateScreen, sizeof LeaveAlternateScreen - 1, deadline);
        onAlternateScreen = 0;
        if (keptScreenLength > 0) WritePatiently(keptScreen, keptScreenLength, deadline);
    }
    if (rawApplied) {
        tcsetattr(settingsFd, TCSANOW, &savedSettings);
        rawApplied = 0;
    }
    RestoreBlocking();
}

// The terminal went away (closed window, broken connection): headless from now on.
void LoseTerminal() {
    present = false;
    keyboardAlive = false;
}

bool ApplyRawMode() {
    if (keyboardFd < 0) return true;  // nothing to read: the settings stay as they are
    termios raw = savedSettings;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;  // reads return at once, also from a keyboard that does
    raw.c_cc[VTIME] = 0; // not share standard output's O_NONBLOCK
    if (tcsetattr(keyboardFd, TCSANOW, &raw) != 0) return false;
    rawApplied = 1;
    return true;
}

bool ShowAlternateScreen() {
    onAlternateScreen = 1;
    sink.Painter().Invalidate();
    return sink.Send(EnterAlternateScreen);
}

// The keyboard is the terminal standard output shows: standard input when it
// is that terminal, else the controlling terminal.
int FindKeyboard() {
    struct stat input {}, output {};
    if (isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &input) == 0 && fstat(outputFd, &output) == 0 &&
        input.st_rdev == output.st_rdev) {
        return STDIN_FILENO;
    }
    return open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

void OnResize(int) {
    const int interrupted = errno;
    sizeChanged = 1;
    SignalWakeup();  // a wait at a prompt paints at once
    errno = interrupted;
}

void WatchSize() {
    WakeupFd();  // made now, outside the handler
    InstallHandler(SIGWINCH, OnResize);
}

// A new size waits for the end of a frame that is still going out: that
// frame was made for the old one.
void TakeNewSize() {
    if (!sizeChanged || sink.Behind()) return;
    sizeChanged = 0;
    winsize size{};
    if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        sink.Painter().SetTerminalSize(size.ws_row, size.ws_col);
}

void PaintNow() {
    WatchPaintNow();
    if (!present || suspended) return;
    TakeNewSize();
    const ScreenImage image = ShownScreenImage();
    lastPaint = SteadySeconds();
    if (!sink.Paint(image)) LoseTerminal();
}

void PaintAtExit() { PaintNow(); }

void PullInput() {
    char buffer[256];
    for (;;) {
        const ssize_t got = read(keyboardFd, buffer, sizeof buffer);
        if (got > 0) {
            decoder.Feed(std::string_view(buffer, static_cast<size_t>(got)), SteadySeconds());
            if (static_cast<size_t>(got) < sizeof buffer) return;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) keyboardAlive = false;
        return;
    }
}

bool KeyboardUsable() { return present && keyboardAlive && !suspended; }

// The main window's lines with text on them, in their colours, for the normal screen.
void KeepMainWindowLines() {
    const ConsoleWindow* window = FindConsoleWindow(1);
    const int top = window->defined ? window->top : 0;
    const int bottom = window->defined ? window->bottom : ScreenRows - 1;
    const int left = window->defined ? window->left : 0;
    const int right = window->defined ? window->right : ScreenColumns - 1;
    const uint8_t* cells = VideoPage(0);
    auto lastText = [&](int row) {
        int column = right;
        while (column >= left) {
            const uint8_t c = cells[2 * (row * ScreenColumns + column)];
            if (c != ' ' && c != 0 && c != 0xFF) break;
            --column;
        }
        return column;
    };
    int first = top, last = bottom;
    while (first <= bottom && lastText(first) < left) ++first;
    while (last >= first && lastText(last) < left) --last;
    std::string text;
    for (int row = first; row <= last; ++row) {
        int attribute = -1;
        for (int column = left; column <= lastText(row); ++column) {
            const uint8_t* cell = cells + 2 * (row * ScreenColumns + column);
            if (cell[1] != attribute) AppendPcAttribute(text, cell[1], attribute);
            attribute = cell[1];
            AppendGlyph(text, cell[0], sink.Painter().CurrentGlyphs());
        }
        text += "\x1b[0m\r\n";
    }
    const size_t length = std::min(text.size(), sizeof keptScreen);
    std::memcpy(keptScreen, text.data(), length);
    keptScreenLength = length;
}

// Cells or the cursor may have changed: the terminal repaints when a frame is due.
void LocalTerminalScreenChanged() {
    WatchScreenChanged();
    if (!present || suspended) return;
    if (PaintFrameDue(CoarseSteadySeconds() - lastPaint, LocalHardwareCursor().visible)) PaintNow();
}

}  // namespace

void LocalTerminalStart() {
    if (started) return;
    started = true;
    ShowConsoleOn({LocalTerminalScreenChanged, LocalBell});
    if (disabled || !isatty(outputFd)) return;
    keyboardFd = FindKeyboard();
    settingsFd = keyboardFd >= 0 ? keyboardFd : outputFd;
    if (tcgetattr(settingsFd, &savedSettings) != 0) return;
    AtProgramEnd(HandBackTerminal);
    std::atexit(PaintAtExit);  // runs before the restorers, which were registered first
    if (!ApplyNonBlocking()) return;
    if (!ApplyRawMode()) {
        RestoreBlocking();
        return;
    }
    present = true;
    keyboardAlive = keyboardFd >= 0;
    const bool utf8 = TerminalTakesUtf8();
    sink.Painter().SetGlyphs(utf8 ? ScreenPainter::Glyphs::Utf8 : ScreenPainter::Glyphs::Cp437);
    decoder.SetUtf8(utf8);
    WatchSize();
    if (!ShowAlternateScreen()) LoseTerminal();
}

PaintStatistics LocalTerminalStatistics() {
    const ScreenSink::Statistics& counts = sink.Counts();
    return {counts.bytesSent, counts.cellsChanged, counts.frames};
}

void LocalTerminalDisable() { disabled = true; }

bool LocalTerminalPresent() {
    return present;
}

void LocalTerminalFlush() {
    PaintNow();
}

std::string LocalTerminalReadKey() {
    if (KeyboardUsable()) {
        PullInput();
        std::string key = decoder.NextKey(SteadySeconds());
        if (!key.empty()) {
            WatchKeyTakenLocally();
            return key;
        }
    }
    return WatchReadKey();
}

void LocalBell() {
    WatchBell();
    // A bell for a terminal that takes nothing comes too late to mean anything.
    if (!present || suspended || sink.Behind()) return;
    if (!sink.Send("\a")) LoseTerminal();
}

void WaitForActivity(double maxSeconds) {
    PaintNow();
    double timeout = std::max(0.0, maxSeconds);
    if (WatchKeyWaiting()) return;
    const double watchDecision = WatchSecondsUntilDecision();
    if (watchDecision >= 0) timeout = std::min(timeout, watchDecision);
    pollfd fds[4 + WatchPollRoom];
    nfds_t count = 0;
    if (KeyboardUsable()) {
        PullInput();
        const double now = SteadySeconds();
        if (decoder.HasKey(now)) return;
        const double decision = decoder.SecondsUntilDecision(now);
        if (decision >= 0) timeout = std::min(timeout, decision);
        fds[count++] = pollfd{keyboardFd, POLLIN, 0};
    }
    const int wakeup = WakeupFd();
    if (wakeup >= 0) fds[count++] = pollfd{wakeup, POLLIN, 0};
    // A terminal that took only part of a frame gets the rest once it has room.
    const bool behind = present && sink.Behind();
    if (behind) fds[count++] = pollfd{outputFd, POLLOUT, 0};
    // The caller's key wakes this wait itself, not only through the driver's
    // thread: one hand-off less before its echo.
    const int line = ComWatchLine();
    const nfds_t lineSlot = count;
    if (line >= 0) fds[count++] = pollfd{line, POLLIN, 0};
    const nfds_t watchSlots = count;
    count += static_cast<nfds_t>(WatchAddPollDescriptors(fds + count));
    const int ready = poll(fds, count, WaitMilliseconds(timeout));
    if (line >= 0) {
        const short lineEvents = ready > 0 ? fds[lineSlot].revents : 0;
        ComEndWatch(lineEvents != 0, (lineEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
    }
    if (ready < 0)
        for (nfds_t i = watchSlots; i < count; ++i) fds[i].revents = 0;
    WatchPolled(fds + watchSlots, static_cast<int>(count - watchSlots));
    if (ready <= 0) return;
    for (nfds_t i = 0; i < watchSlots; ++i) {
        if (fds[i].fd == wakeup) {
            if (fds[i].revents & POLLIN) DrainWakeup();
            continue;
        }
        if (fds[i].fd == line) continue;
        if (behind && fds[i].fd == outputFd && fds[i].events == POLLOUT) {
            if (fds[i].revents != 0) PaintNow();
            continue;
        }
        if (fds[i].revents & POLLIN) PullInput();
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) keyboardAlive = false;
    }
}

void LocalTerminalSuspend() {
    if (!present || suspended) return;
    suspended = true;
    decoder.Reset();
    sink.Drop();
    HandBackTerminal();
}

void LocalTerminalResume() {
    if (!present || !suspended) return;
    suspended = false;
    sizeChanged = 1;  // the shell's terminal may have been resized meanwhile
    if (!ApplyNonBlocking() || !ApplyRawMode() || !ShowAlternateScreen()) {
        LoseTerminal();
        return;
    }
    PaintNow();
}

void LocalTerminalKeepScreenOnExit() {
    if (present) KeepMainWindowLines();
}

void LocalTerminalShowAfterExit(std::string_view line) {
    std::string text;
    for (char c : line) AppendGlyph(text, static_cast<uint8_t>(c), sink.Painter().CurrentGlyphs());
    text += "\r\n";
    const size_t kept = keptScreenLength;
    if (text.size() > sizeof keptScreen - kept) return;
    std::memcpy(keptScreen + kept, text.data(), text.size());
    keptScreenLength = kept + text.size();
}
