#include "kit/supervision/sysop_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "driver/system/wakeup.h"

namespace {

std::string ShellPath() {
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

// Highest descriptor number the door may have open, found before fork.
int DescriptorLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536) return 65536;
    return static_cast<int>(limit.rlim_cur);
}

// Nothing but the terminal passes to the shell: whatever descriptor was left
// without close-on-exec (the caller's line above all) gets it now.
void CloseOnExecAbove2(int descriptorLimit) {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < descriptorLimit; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// The shell's own process group, so that a hang-up sent to the group
// reaches what it started, in the terminal's foreground, so that what is
// typed into it signals the shell and not the door. Where the terminal
// cannot be given to it, it stays in the door's group. Only
// async-signal-safe calls: this runs in the child.
void TakeForeground() {
    const pid_t doorGroup = getpgrp();
    if (setpgid(0, 0) != 0 || !isatty(STDIN_FILENO)) return;
    signal(SIGTTOU, SIG_IGN);  // a process not yet in the foreground may give it to itself
    if (tcsetpgrp(STDIN_FILENO, getpid()) != 0) setpgid(0, doorGroup);
    signal(SIGTTOU, SIG_DFL);
}

// In the child, between fork and exec: only async-signal-safe calls. The
// exec error, if any, goes back through the close-on-exec pipe.
[[noreturn]] void ExecShell(const char* path, int errorPipe, int descriptorLimit) {
    CloseOnExecAbove2(descriptorLimit);
    TakeForeground();
    signal(SIGPIPE, SIG_DFL);  // the door ignores it; the shell's pipelines must not
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execv(path, argv);
    const int error = errno;
    while (write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// The exec error the child sent, or 0 once the pipe closed on a successful exec.
int ExecError(int errorPipe) {
    int error = 0;
    ssize_t got;
    do {
        got = read(errorPipe, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void WaitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

bool ChildEnded(pid_t child) {
    int status = 0;
    pid_t ended;
    do ended = waitpid(child, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    return ended != 0;  // gone, or no child of ours any more
}

// Waits up to milliseconds (-1: without end) for the child to end, or for
// the door to be woken; true once the child has ended. Without a process
// descriptor (an old kernel) the child is looked at every tenth of a second.
bool WaitForChildOrWakeup(pid_t child, int process, int milliseconds, bool withWakeup) {
    pollfd fds[2];
    nfds_t count = 0;
    if (process >= 0) fds[count++] = {process, POLLIN, 0};
    const int wakeup = withWakeup ? WakeupFd() : -1;
    if (wakeup >= 0) fds[count++] = {wakeup, POLLIN, 0};
    const int slice = process >= 0 ? milliseconds : milliseconds < 0 ? 100 : std::min(milliseconds, 100);
    if (poll(fds, count, slice) < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (wakeup >= 0) DrainWakeup();
    return ChildEnded(child);
}

// Hangs up on the shell as a terminal would, then makes sure it is gone.
void HangUpOn(pid_t child, pid_t group, int process) {
    const pid_t target = group == child ? -child : child;
    kill(target, SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ShellHangUpPatience);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (WaitForChildOrWakeup(child, process, static_cast<int>(left.count()) + 1, false)) return;
    }
    kill(target, SIGKILL);
    WaitForChild(child);
}

// Waits until the shell ends, or until the call must end and the shell has
// been hung up on.
void WaitForShell(pid_t child, bool (*callEnding)()) {
    if (callEnding == nullptr) {
        WaitForChild(child);
        return;
    }
    const pid_t group = getpgid(child);
    // A descriptor that becomes readable when the child ends (the C library's
    // wrapper is not declared for C++ everywhere).
    const int process = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    while (!WaitForChildOrWakeup(child, process, -1, true)) {
        if (!callEnding()) continue;
        HangUpOn(child, group, process);
        break;
    }
    if (process >= 0) close(process);
}

// An interactive shell may have moved the terminal to its own process group;
// take it back so the door can set its terminal up again.
void ReclaimTerminal() {
    const int terminal = STDIN_FILENO;
    if (!isatty(terminal) || tcgetpgrp(terminal) == getpgrp()) return;
    struct sigaction ignore {}, held {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &held);
    tcsetpgrp(terminal, getpgrp());
    sigaction(SIGTTOU, &held, nullptr);
}

}  // namespace

bool RunSysopShell(bool (*callEnding)()) {
    const std::string path = ShellPath();
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "Cannot start %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const int descriptorLimit = DescriptorLimit();
    const pid_t child = fork();
    if (child == 0) ExecShell(path.c_str(), errorPipe[1], descriptorLimit);
    const int forkError = errno;
    close(errorPipe[1]);
    int error = forkError;
    if (child > 0) {
        error = ExecError(errorPipe[0]);
        WaitForShell(child, error == 0 ? callEnding : nullptr);
        ReclaimTerminal();
    }
    close(errorPipe[0]);
    if (child > 0 && error == 0) return true;
    std::fprintf(stderr, "Cannot start %s: %s\n", path.c_str(), std::strerror(error));
    return false;
}
