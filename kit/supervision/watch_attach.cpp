// "--watch N": this terminal shows node N's screen and types its sysop's keys.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/local_terminal/terminal_charset.h"
#include "driver/system/program_end.h"
#include "driver/system/steady_time.h"
#include "driver/system/whole_rounding.h"
#include "kit/supervision/sysop_shell.h"
#include "kit/supervision/watch_connection.h"
#include "kit/supervision/watch_console.h"
#include "listfile/whole_file_io.h"

namespace {

// A control key sends its letter's code with only the low five bits kept: "]" is 0x5D and gives
// 0x1D, "T" is 0x54 and gives 0x14. TakeKeys picks both out of the typed bytes, so the node's
// program cannot be sent either of them from here.
constexpr char DetachKey = 0x1D;        // Ctrl-]
constexpr char TakeKeyboardKey = 0x14;  // Ctrl-T
// How long a notice stands over the node's top row before the row is painted again.
constexpr double NoticeSeconds = 3;
constexpr char EnterAlternateScreen[] = "\x1b[?1049h\x1b[H\x1b[0m\x1b[2J";
// Colours are reset and the cursor is shown again before the normal screen returns, since the
// node's frames may have left either changed.
constexpr char LeaveAlternateScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What the restorer needs, in plain variables: it may run in a signal handler.
termios savedSettings;
// Set only while the raw settings are in force, so RestoreTerminal can be called from any path,
// also twice or before TakeTerminal.
volatile sig_atomic_t rawApplied = 0;
volatile sig_atomic_t resized = 0;

void RestoreTerminal() {
    if (!rawApplied) return;
    [[maybe_unused]] const ssize_t written =
        write(STDOUT_FILENO, LeaveAlternateScreen, sizeof LeaveAlternateScreen - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    // Cleared last: a call that interrupts this one halfway still finds the flag set and does the
    // whole restore itself.
    rawApplied = 0;
}

void OnResize(int) { resized = 1; }

bool WriteOut(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }

bool TakeTerminal() {
    // Read afresh each time, so after a shell the settings it left behind are the ones restored
    // later.
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) return false;
    static bool restorerSet = false;
    if (!restorerSet) AtProgramEnd(RestoreTerminal);
    restorerSet = true;
    termios raw = savedSettings;
    // Raw mode also stops the terminal from turning Ctrl-C into a signal; it arrives as byte 0x03
    // and goes to the node like other keys.
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    rawApplied = 1;
    // A failure here comes after the raw settings took hold, so callers must still run
    // RestoreTerminal when this function returns false.
    return WriteOut(EnterAlternateScreen);
}

WatchSize TerminalSize() {
    WatchSize size;
    winsize window{};
    // A terminal that reports no size, or a zero side, leaves the defaults of WatchSize in place.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size.rows = std::min<int>(window.ws_row, WatchMaxTerminalSide);
        size.columns = std::min<int>(window.ws_col, WatchMaxTerminalSide);
    }
    return size;
}

// A text from the node, shown as it stands only where it is plain ASCII.
std::string Plain(std::string_view text) {
    std::string plain;
    for (const char c : text) plain += c >= 0x20 && c < 0x7F ? c : '?';
    return plain;
}

class Attachment {
public:
    Attachment(int node, WatchConnection& connection) : node_(node), connection_(connection) {}

    // The exit status once the watch ends.
    int Run() {
        while (!done_) {
            if (resized) {
                // Cleared before the size is measured, so a resize that comes later sets it again
                // and is sent on the next round.
                resized = 0;
                if (!connection_.Send(WatchKind::Size, WatchSizePayload(TerminalSize()))) return Lost();
            }
            if (noticeUntil_ > 0 && SteadySeconds() >= noticeUntil_) {
                noticeUntil_ = 0;
                if (!connection_.Send(WatchKind::Repaint)) return Lost();
            }
            if (!WaitAndTake()) return Lost();
        }
        return 0;
    }

private:
    bool WaitAndTake() {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {connection_.Fd(), POLLIN, 0}};
        timespec wait{1, 0};
        if (noticeUntil_ > 0) {
            // Never negative, as ppoll refuses a negative time. With 2.25 seconds left the wait is
            // 2 seconds and 250000000 nanoseconds.
            const double left = std::max(0.0, noticeUntil_ - SteadySeconds());
            wait = timespec{static_cast<time_t>(left), static_cast<long>((left - RoundDown(left)) * 1e9)};
        }
        sigset_t allowed;
        sigemptyset(&allowed);
        // The empty mask lets SIGWINCH in for the length of the wait only. One that came after Run
        // looked at resized is still pending and ends the wait at once, instead of going unnoticed
        // until the next timeout.
        const int ready = ppoll(fds, 2, &wait, &allowed);
        // A signal is no failure: Run goes round again and looks at resized. The revents are not
        // read in this case.
        if (ready < 0) return errno == EINTR;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!TakeKeys()) return false;
        }
        // After a detach the terminal is back on its normal screen, so frames still waiting must
        // not be drawn on it.
        if (!done_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return TakeMessages();
        return true;
    }

    bool TakeKeys() {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) return Detach();  // the watching terminal is gone
        std::string keys;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == DetachKey) {
                // Keys typed before the detach key still go out; those behind it in the same read
                // are dropped.
                return SendKeys(keys) && Detach();
            }
            if (buffer[i] == TakeKeyboardKey) {
                // The keys before Ctrl-T go first, so the node gets everything in typed order:
                // "ab", Ctrl-T, "c" becomes Keys "ab", TakeKeyboard, Keys "c".
                if (!SendKeys(keys) || !connection_.Send(WatchKind::TakeKeyboard)) return false;
                keys.clear();
                continue;
            }
            keys += buffer[i];
        }
        return SendKeys(keys);
    }

    bool SendKeys(std::string& keys) {
        const bool sent = keys.empty() || connection_.Send(WatchKind::Keys, keys);
        keys.clear();
        return sent;
    }

    bool TakeMessages() {
        WatchMessage message;
        // Goes on until nothing is held. One read of the socket can bring several frames, and poll
        // would not report those already moved into the connection's reader.
        for (;;) {
            switch (connection_.Receive(message, 0)) {
                case WatchConnection::Got::Nothing: return true;
                case WatchConnection::Got::Closed:
                case WatchConnection::Got::Malformed: return false;
                case WatchConnection::Got::Message:
                    if (!Act(message)) return false;
                    if (done_) return true;
            }
        }
    }

    bool Act(const WatchMessage& message) {
        switch (message.kind) {
            case WatchKind::Frame: return WriteOut(message.payload);
            case WatchKind::Notice: return ShowNotice(message.payload);
            case WatchKind::End: return Ended(message.payload);
            case WatchKind::Shell: return RunShell(message.payload);
            // A kind that a node has no business sending to a watcher ends the watch as a lost
            // connection.
            default: return false;
        }
    }

    // Stands over the top row for a while; the row is painted again after it.
    bool ShowNotice(std::string_view payload) {
        const std::string text =
            " Node " + std::to_string(node_) + " | " + Plain(Text(payload)) + " | Ctrl-] detaches ";
        noticeUntil_ = SteadySeconds() + NoticeSeconds;
        // ESC 7 and ESC 8 save and restore the cursor and its colours, so the node's next frame
        // goes on where the last one stopped. The literals are split because "\x1b7" would be read
        // as one longer hexadecimal escape.
        return WriteOut("\x1b" "7\x1b[1;1H\x1b[0;7m" + text + "\x1b[0m\x1b" "8");
    }

    // F5 typed here: the sysop's shell on this terminal, in the door's
    // directory, while the caller waits; then back to the node's screen.
    bool RunShell(std::string_view payload) {
        const std::string directory = Text(payload);
        RestoreTerminal();
        std::printf("The sysop's shell for node %d: leave it (exit) to go back to the call.\n", node_);
        if (chdir(directory.c_str()) != 0)
            std::printf("The door's directory %s cannot be entered: %s\n", Plain(directory).c_str(),
                        std::strerror(errno));
        std::fflush(stdout);
        RunSysopShell();
        if (!TakeTerminal()) return false;
        noticeUntil_ = 0;
        // A node whose call ended meanwhile has said why, and that is read
        // next: the failure to tell it the shell is over shows there, as the
        // reason or as the connection lost.
        [[maybe_unused]] const bool told = connection_.Send(WatchKind::ShellDone);
        return true;
    }

    bool Ended(std::string_view payload) {
        return Finish("Node " + std::to_string(node_) + ": " + Plain(Text(payload)));
    }

    bool Detach() { return Finish("Detached from node " + std::to_string(node_) + "; the call goes on."); }

    // The watch is over: the terminal as it was, and why.
    bool Finish(const std::string& why) {
        // Comes before the message, which would otherwise vanish with the alternate screen.
        RestoreTerminal();
        std::printf("%s\n", why.c_str());
        done_ = true;
        return true;
    }

    int Lost() {
        RestoreTerminal();
        std::printf("Node %d: the connection was lost.\n", node_);
        return 1;
    }

    // The text a payload holds; "" for one that holds none.
    static std::string Text(std::string_view payload) {
        std::string text;
        return ReadWatchText(payload, text) ? text : "";
    }

    int node_;
    WatchConnection& connection_;
    // Steady time at which the notice has stood long enough; 0 when none is showing.
    double noticeUntil_ = 0;
    bool done_ = false;
};

}  // namespace

int AttachToNode(int node, const std::string& socketPath) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tarvell --watch %d needs a terminal to show the node on.\n", node);
        return 1;
    }
    WatchConnection connection;
    if (!connection.Open(socketPath)) {
        std::fprintf(stderr, "Node %d is not running (%s).\n", node, std::strerror(errno));
        return 1;
    }
    // Resizes are taken in the wait only, where they are let through.
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_BLOCK, &resize, nullptr);
    InstallHandler(SIGWINCH, OnResize);

    const WatchSize size = TerminalSize();
    WatchHello hello;
    hello.purpose = WatchPurposeAttach;
    hello.utf8 = TerminalTakesUtf8();
    hello.rows = size.rows;
    hello.columns = size.columns;
    if (!connection.Send(WatchKind::Hello, WatchHelloPayload(hello))) {
        std::fprintf(stderr, "Node %d: the connection was lost.\n", node);
        return 1;
    }
    if (!TakeTerminal()) {
        RestoreTerminal();
        std::fprintf(stderr, "tarvell --watch: cannot set up this terminal: %s\n", std::strerror(errno));
        return 1;
    }
    Attachment attachment(node, connection);
    return attachment.Run();
}
