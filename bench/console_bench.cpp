// Pushes coloured text through the console into a pseudo-terminal standing in
// for the sysop's terminal, and prints what it costs. The baseline is the same
// text written straight into the pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/local_terminal/local_terminal_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Lines of words in changing colours, as a door's listings look.
std::vector<std::string> MakePieces(size_t totalBytes) {
    // The fixed seed repeats the same text on every run of a build, so figures from separate runs
    // can be compared.
    std::mt19937 random(7);
    std::vector<std::string> pieces;
    size_t bytes = 0;
    // Ends with the piece that reaches totalBytes, so the text can run over by part of one piece.
    // A total of 0 gives an empty vector.
    while (bytes < totalBytes) {
        // With 1 and 33 drawn this is ESC[1;33m, bold yellow; a leading 0 resets the attributes
        // before setting the colour.
        std::string piece = "\x1b[" + std::to_string(random() % 2) + ";" + std::to_string(30 + random() % 8) + "m";
        const int words = 2 + random() % 6;
        for (int i = 0; i < words; ++i) {
            piece.append(2 + random() % 8, static_cast<char>('a' + random() % 26));
            piece += ' ';
        }
        // About one piece in three ends its line, so in the straight write several colours share a
        // line.
        if (random() % 3 == 0) piece += "\r\n";
        bytes += piece.size();
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Empties the master end on its own thread. Without a reader the pseudo-terminal's buffer would
// fill and the writes to the slave would block for good. The descriptor is borrowed and stays open
// afterwards.
struct Drain {
    int fd;
    std::atomic<uint64_t> bytes{0};
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit Drain(int master) : fd(master) {
        // Started in the constructor's body, when the members it reads through this are already
        // initialised. The atomics make a Drain impossible to copy or move, so the captured
        // pointer stays good.
        thread = std::thread([this] {
            char buffer[65536];
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                // The 50 ms limit brings the loop back to stop even when no output comes, so the
                // destructor waits about that long at most.
                if (poll(&p, 1, 50) <= 0) continue;
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got > 0) bytes += static_cast<uint64_t>(got);
            }
        });
    }
    ~Drain() {
        // Must come before join, which would otherwise wait for a loop that never ends. The early
        // returns in main pass through here too.
        stop = true;
        thread.join();
    }
};

// As the kit's status line: drawn with the cursor hidden, the cursor back in window 1.
void WriteStatusLine() {
    ShowLocalCursor(false);
    WindowLocate(2, 24, 1);
    WindowSetAttribute(2, ColorAttribute(0, 7));
    WindowWrite(2, "   (Local) Sysop Name                   (PBA) (GR)          Timeleft :  55");
    WindowLocate(2, 25, 1);
    WindowWrite(2, " Palvane 4.0B            Tarvell 1.03                            12:00  12:34");
    ShowLocalCursor(true);
    // Each call leaves window 1 at row 23, column 1, so the piece written next starts there and
    // not where the last one ended.
    WindowLocate(1, 23, 1);
}

}  // namespace

int main() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after both grantpt and unlockpt have succeeded.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    // Set before the console starts; the 25 rows match the two windows defined below, 1 to 23 and
    // 24 to 25.
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    // From here standard input and output are the pseudo-terminal. Standard error is left alone,
    // which is why all figures and messages go there.
    if (slave < 0 || dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0) {
        std::perror("pseudo-terminal slave");
        return 1;
    }
    // Has to be running before the first write to the slave.
    Drain drain(master);
    const std::vector<std::string> pieces = MakePieces(4 << 20);
    size_t textBytes = 0;
    for (const std::string& piece : pieces) textBytes += piece.size();

    // Baseline: the text straight into the terminal.
    auto start = Clock::now();
    for (const std::string& piece : pieces) {
        if (write(STDOUT_FILENO, piece.data(), piece.size()) < 0) return 1;
    }
    // Taken when the last write was accepted; the drain may still be reading the rest.
    const double directSeconds = SecondsSince(start);

    LocalTerminalStart();
    WindowDefine(1, 0, 1, 1, 23, 80);
    WindowDefine(2, 0, 24, 1, 25, 80);
    WindowAnsiMode(1);
    WindowAnsiMode(2);
    if (!LocalTerminalPresent()) {
        std::fprintf(stderr, "the console did not take the pseudo-terminal\n");
        return 1;
    }
    // Sends what the set-up painted before the counters are read, so that it is not charged to the
    // text.
    LocalTerminalFlush();
    const PaintStatistics before = LocalTerminalStatistics();
    start = Clock::now();
    for (const std::string& piece : pieces) {
        WriteStatusLine();  // as every output call redraws it
        WindowWrite(1, piece);
    }
    // Inside the timed span, so output still held back counts as part of the cost.
    LocalTerminalFlush();
    const double consoleSeconds = SecondsSince(start);
    const PaintStatistics streamed = LocalTerminalStatistics();

    // Output at the pace of a fast line: a piece every millisecond for two seconds.
    constexpr int PacedPieces = 2000;
    for (int i = 0; i < PacedPieces; ++i) {
        WriteStatusLine();
        // A piece has 13 to 79 bytes, so 4 MiB makes more than 53,000 of them and index 1999 is in
        // range.
        WindowWrite(1, pieces[static_cast<size_t>(i)]);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    LocalTerminalFlush();
    const PaintStatistics paced = LocalTerminalStatistics();

    // The status line redrawn over and over with nothing changed on it.
    constexpr int Redraws = 200000;
    start = Clock::now();
    for (int i = 0; i < Redraws; ++i) {
        WriteStatusLine();
        // Flushes at 0, 1000, 2000 and so on, 200 times in the loop, so the time per redraw
        // includes a small share of flushing.
        if (i % 1000 == 0) LocalTerminalFlush();
    }
    LocalTerminalFlush();
    const double redrawSeconds = SecondsSince(start);
    const PaintStatistics redrawn = LocalTerminalStatistics();
    // The counters run on from phase to phase, so each phase is the difference of two snapshots;
    // streamed ends the first and begins the second.
    const uint64_t pacedSent = paced.bytesSent - streamed.bytesSent;
    const uint64_t pacedCells = paced.cellsChanged - streamed.cellsChanged;

    const uint64_t sent = streamed.bytesSent - before.bytesSent;
    const uint64_t cells = streamed.cellsChanged - before.cellsChanged;
    std::fprintf(stderr, "text through the console:   %zu bytes in %.3f s = %.1f MB/s\n", textBytes, consoleSeconds,
                 textBytes / consoleSeconds / 1e6);
    // A ratio of 2.00 means the console took twice as long as the straight writes.
    std::fprintf(stderr, "same text straight to a pty: %.3f s = %.1f MB/s (console/direct time ratio %.2f)\n",
                 directSeconds, textBytes / directSeconds / 1e6, consoleSeconds / directSeconds);
    std::fprintf(stderr, "sent to the terminal: %llu bytes in %llu frames for %llu changed cells = %.2f bytes per cell"
                 " (%.3f of the text's size)\n",
                 static_cast<unsigned long long>(sent),
                 static_cast<unsigned long long>(streamed.frames - before.frames),
                 static_cast<unsigned long long>(cells), cells ? static_cast<double>(sent) / cells : 0.0,
                 static_cast<double>(sent) / textBytes);
    std::fprintf(stderr, "paced output, %d pieces over 2 s: %llu bytes in %llu frames for %llu changed cells"
                 " = %.2f bytes per cell\n",
                 PacedPieces, static_cast<unsigned long long>(pacedSent),
                 static_cast<unsigned long long>(paced.frames - streamed.frames),
                 static_cast<unsigned long long>(pacedCells), pacedCells ? static_cast<double>(pacedSent) / pacedCells : 0.0);
    // For example, 0.5 s for 200,000 redraws prints as 2.500 us each.
    std::fprintf(stderr, "unchanged status line redrawn %d times: %.3f us each, %llu bytes sent\n", Redraws,
                 redrawSeconds / Redraws * 1e6,
                 static_cast<unsigned long long>(redrawn.bytesSent - paced.bytesSent));
    return 0;
}
