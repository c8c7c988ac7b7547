/*
 * Runs the registered restorers a single time, whether the program exits normally or dies of a
 * signal. The first call to AtProgramEnd or AcceptEndRequests installs the exit hook and the
 * signal handlers. Until AcceptEndRequests, an end signal runs the restorers and kills the
 * process. After it, the signal only sets endRequested and fires the wake-up, so the program must
 * poll EndRequested and exit by itself, which then runs the restorers.
 */
#include "driver/system/program_end.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "driver/system/wakeup.h"

namespace {

constexpr int MaxRestorers = 8;
void (*restorers[MaxRestorers])();
std::atomic<int> restorerCount{0};
std::atomic<bool> restorersRan{false};
std::atomic<bool> endRequestsAccepted{false};
volatile sig_atomic_t endRequested = 0;

void RunAtExit() { RunProgramEndRestorers(); }

void OnFatalSignal(int signalNumber) {
    RunProgramEndRestorers();
    // Die of the same signal, so the parent sees what happened.
    signal(signalNumber, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and kills the
    // process when the handler returns.
    raise(signalNumber);
}

void OnEndSignal(int signalNumber) {
    if (!endRequestsAccepted.load()) {
        OnFatalSignal(signalNumber);
        return;
    }
    // The wake-up's write may set errno under the code the signal interrupted.
    const int savedErrno = errno;
    endRequested = signalNumber;
    SignalWakeup();
    errno = savedErrno;
}

void InstallOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    WakeupFd();  // made now, outside any signal handler
    std::atexit(RunAtExit);
    InstallHandler(SIGINT, OnEndSignal);
    InstallHandler(SIGQUIT, OnEndSignal);
    InstallHandler(SIGTERM, OnEndSignal);
    InstallHandler(SIGHUP, OnEndSignal);
    // Without this, writing to a closed pipe would kill the process; now the write fails with
    // EPIPE.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void InstallHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void AtProgramEnd(void (*restore)()) {
    InstallOnce();
    const int slot = restorerCount.load();
    if (slot >= MaxRestorers) return;
    restorers[slot] = restore;
    // Raised only after the slot is filled: a signal arriving between the two lines must not call
    // an empty slot.
    restorerCount.store(slot + 1);
}

void RunProgramEndRestorers() {
    if (restorersRan.exchange(true)) return;
    for (int i = restorerCount.load() - 1; i >= 0; --i) restorers[i]();
}

void AcceptEndRequests() {
    InstallOnce();
    endRequestsAccepted.store(true);
}

bool EndRequested() { return endRequested != 0; }

int EndRequestSignal() { return endRequested; }

std::string SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT: return "SIGINT";
        case SIGQUIT: return "SIGQUIT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signalNumber);
    }
}
