// The processor time of PauseSeconds on the sysop's pseudo-terminal, once
// with nothing typed and once with a key the sysop typed before the pause
// (the key stays waiting for the next input). Both should be near zero.
//
//   pause_bench [pause-seconds]     (default 3)
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/system/clock.h"
#include "kit/session/session_state.h"
#include "kit/terminal/key_wait.h"

namespace {

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// In the child: a local session on the pseudo-terminal, one pause, and the
// share of one core it used written to resultFd.
[[noreturn]] void PauseOnce(int resultFd, int pauseSeconds) {
    LocalTerminalStart();
    WindowDefine(1, 0, 1, 1, 23, 80);
    WindowDefine(2, 0, 24, 1, 25, 80);
    Session.BaudRate = 1;
    Session.CallStartDay = ReadClock().dayNumber;
    Session.LogoffMinute = 100000;
    // Give a key typed by the parent time to arrive before the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto wallStart = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    PauseSeconds(static_cast<float>(pauseSeconds));
    const double processor = ProcessorSeconds() - processorStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const std::string figure = std::to_string(100 * processor / wall);
    if (write(resultFd, figure.data(), figure.size()) < 0) _exit(2);
    _exit(0);
}

// Percent of one core used by the pause; -1 when the child failed.
double RunChild(bool keyTyped, int pauseSeconds) {
    int results[2];
    if (pipe(results) != 0) return -1;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return -1;
    if (child == 0) {
        close(results[0]);
        PauseOnce(results[1], pauseSeconds);
    }
    close(results[1]);
    // Typed once the child has its terminal raw, in the middle of its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (keyTyped && write(terminal, "a", 1) != 1) std::fputs("could not type the key\n", stderr);
    char buffer[65536];
    while (read(terminal, buffer, sizeof buffer) > 0) {
    }
    close(terminal);
    std::string figure;
    ssize_t got;
    while ((got = read(results[0], buffer, sizeof buffer)) > 0) figure.append(buffer, static_cast<size_t>(got));
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return figure.empty() ? -1 : std::atof(figure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int pauseSeconds = argc > 1 ? std::atoi(argv[1]) : 3;
    const double idle = RunChild(false, pauseSeconds);
    const double withKey = RunChild(true, pauseSeconds);
    std::printf("PauseSeconds(%d) on a pseudo-terminal, percent of one core\n", pauseSeconds);
    std::printf("  nothing typed:           %8.4f %%\n", idle);
    std::printf("  a key typed before it:   %8.4f %%\n", withKey);
    if (idle > 0) std::printf("  ratio key / nothing:     %8.1f\n", withKey / idle);
    return idle < 0 || withKey < 0 ? 1 : 0;
}
