#include "kit/supervision/sysop_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ShellPath() {
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

// The door's SIGINT and SIGQUIT dispositions, set aside while the shell runs.
struct HeldSignals {
    struct sigaction interrupt {};
    struct sigaction quit {};
};

HeldSignals IgnoreTerminalSignals() {
    HeldSignals held;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &held.interrupt);
    sigaction(SIGQUIT, &ignore, &held.quit);
    return held;
}

void RestoreTerminalSignals(const HeldSignals& held) {
    sigaction(SIGINT, &held.interrupt, nullptr);
    sigaction(SIGQUIT, &held.quit, nullptr);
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

// In the child, between fork and exec: only async-signal-safe calls. The
// exec error, if any, goes back through the close-on-exec pipe.
[[noreturn]] void ExecShell(const char* path, const HeldSignals& held, int errorPipe, int descriptorLimit) {
    CloseOnExecAbove2(descriptorLimit);
    sigaction(SIGINT, &held.interrupt, nullptr);
    sigaction(SIGQUIT, &held.quit, nullptr);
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

bool RunSysopShell() {
    const std::string path = ShellPath();
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "Cannot start %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const int descriptorLimit = DescriptorLimit();
    const HeldSignals held = IgnoreTerminalSignals();
    const pid_t child = fork();
    if (child == 0) ExecShell(path.c_str(), held, errorPipe[1], descriptorLimit);
    const int forkError = errno;
    close(errorPipe[1]);
    int error = forkError;
    if (child > 0) {
        error = ExecError(errorPipe[0]);
        WaitForChild(child);
        ReclaimTerminal();
    }
    close(errorPipe[0]);
    RestoreTerminalSignals(held);
    if (child > 0 && error == 0) return true;
    std::fprintf(stderr, "Cannot start %s: %s\n", path.c_str(), std::strerror(error));
    return false;
}
