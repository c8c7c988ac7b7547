// Prints 10,000 list-style rows (five coloured pieces each) in a local
// session, headless and on a pseudo-terminal, and then measures the processor
// time the door uses while it waits at a prompt. The row rate is set against
// writing the same bytes straight to the same output in the same run.
//
//   listing_rows_bench [wait-seconds]     (default 30)
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/console/console.h"
#include "kit/session/session_state.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "tests/support/local_test_session.h"

namespace {

constexpr int Rows = 10000;

struct Piece {
    const char* text;
    int color;
};

const Piece RowPieces[] = {
    {"The Example Board          ", 14}, {"(555) 555-0199 ", 11}, {"14400 ", 10},
    {"PCB ", 13}, {"Files, messages and doors for everyone", 15},
};

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same bytes a caller would get, written with one call per row.
double RawRowsPerSecond() {
    std::string row;
    for (const Piece& piece : RowPieces) row += AnsiColor(piece.color, 0) + piece.text;
    row += "\r\n";
    const double start = Now();
    for (int i = 0; i < Rows; ++i) {
        if (write(STDOUT_FILENO, row.data(), row.size()) < 0) return 0;
    }
    return Rows / (Now() - start);
}

void StartLocalSession() {
    StartLocalTestSession("BENCH CALLER", 240);
    Session.GraphicsMode = 1;
    Session.ProgramName = "Bench";
    Session.ProgramVersion = "1";
}

double KitRowsPerSecond() {
    const double start = Now();
    for (int i = 0; i < Rows; ++i) {
        for (int p = 0; p < 4; ++p) PrintText(RowPieces[p].text, 0, 0, RowPieces[p].color);
        PrintText(RowPieces[4].text, 0, 1, RowPieces[4].color);
    }
    return Rows / (Now() - start);
}

int resultFd = -1;
std::string resultLine;
double waitStartWall = 0, waitStartProcessor = 0;

void ReportAfterTheWait() {
    const double wall = Now() - waitStartWall;
    const double processor = ProcessorSeconds() - waitStartProcessor;
    char figures[160];
    std::snprintf(figures, sizeof figures, " waited %.1f s using %.4f s of processor = %.4f%% of one core\n", wall,
                  processor, 100 * processor / wall);
    resultLine += figures;
    if (write(resultFd, resultLine.data(), resultLine.size()) < 0) std::perror("result");
}

[[noreturn]] void RunDoor(const char* mode, int waitSeconds) {
    const double raw = RawRowsPerSecond();
    StartLocalSession();
    const double kit = KitRowsPerSecond();
    char figures[200];
    std::snprintf(figures, sizeof figures, "%-9s %9.0f rows/s (straight write %9.0f rows/s, ratio %.3f);", mode, kit,
                  raw, raw > 0 ? kit / raw : 0);
    resultLine = figures;
    std::atexit(ReportAfterTheWait);
    Session.KeyboardTimeout = static_cast<float>(waitSeconds);
    waitStartWall = Now();
    waitStartProcessor = ProcessorSeconds();
    InputLine("Press Enter: ", 0, 0, 14);  // ends the door when the keyboard time runs out
    std::exit(1);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Runs the door in a child whose standard output is /dev/null (headless) or
// a pseudo-terminal that this process keeps reading.
std::string RunChild(bool onTerminal, int waitSeconds) {
    int results[2];
    if (pipe(results) != 0) return "pipe failed\n";
    int terminal = -1;
    const pid_t child = onTerminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
    if (child < 0) return "fork failed\n";
    if (child == 0) {
        close(results[0]);
        if (!onTerminal) {
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) _exit(2);
        }
        resultFd = results[1];
        RunDoor(onTerminal ? "terminal" : "headless", waitSeconds);
    }
    close(results[1]);
    if (onTerminal) {
        char buffer[65536];
        while (read(terminal, buffer, sizeof buffer) > 0) {
        }
        close(terminal);
    }
    std::string figures = ReadAll(results[0]);
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (figures.empty()) figures = "no figures: the door ended with status " + std::to_string(status) + "\n";
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int waitSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
    std::printf("%d rows of five coloured pieces, then a wait of %d s at a prompt (target: at most 0.05%% of one core)\n",
                Rows, waitSeconds);
    std::fflush(stdout);
    std::fputs(RunChild(false, waitSeconds).c_str(), stdout);
    std::fflush(stdout);
    std::fputs(RunChild(true, waitSeconds).c_str(), stdout);
    return 0;
}
