/*
 * Starts a program in a child process and drives it, either on a new pseudo-terminal or with
 * /dev/null as input and a pipe for output. An ExecPlan is prepared first, then comes the fork,
 * and then screen_ is attached to the master or the pipe and collects the output on its own
 * thread. Typed text and size changes go to the master. pid_ and reaped_ tell whether there is
 * still a process to signal or wait for. When the terminal, the pipe or the fork fails, the test
 * gets a failure and pid_ stays at -1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/harness/terminal_harness.h"

extern char** environ;

namespace {

// The environment of the test with the given variables added or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& additions) {
    std::vector<std::pair<std::string, std::string>> wanted = {{"TERM", "xterm"}};
    wanted.insert(wanted.end(), additions.begin(), additions.end());
    std::vector<std::string> result;
    // An inherited entry is dropped when its name, the part before '=', is among the wanted ones:
    // an addition for HOME removes the inherited HOME=... and its new value is appended below.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : wanted) replaced = replaced || key == name;
        if (!replaced) result.push_back(text);
    }
    for (const auto& [key, value] : wanted) result.push_back(key + "=" + value);
    return result;
}

// The pointers lead into the strings of texts, so that vector must outlive the result and stay
// unchanged. The null at the end is the mark by which execve() finds the end of either list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// write() may take only part of the bytes, so the rest goes out in further rounds. For a program
// without a terminal the descriptor is -1, and typing adds a failure.
void WriteAllOrFail(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ADD_FAILURE() << "could not type into the terminal: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Everything the child needs, made before fork: after it only
// async-signal-safe calls are allowed (the test has threads).
struct ExecPlan {
    // Members are initialised in the order of their declaration, so arguments and environment must
    // stay declared above argv and envp, which point into them. directory points into options,
    // which must therefore outlive the plan.
    explicit ExecPlan(const ProgramOptions& options)
        : arguments(WithPath(options)),
          environment(ChildEnvironment(options.environment)),
          argv(Pointers(arguments)),
          envp(Pointers(environment)),
          inherited(options.callerLine != nullptr ? options.callerLine->InheritedFd() : -1),
          directory(options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str()) {}

    static std::vector<std::string> WithPath(const ProgramOptions& options) {
        std::vector<std::string> all = {options.path};
        all.insert(all.end(), options.arguments.begin(), options.arguments.end());
        return all;
    }

    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
    int inherited;
    const char* directory;
};

// In the child, its standard descriptors in place.
[[noreturn]] void ExecChild(const ExecPlan& plan) {
    // The caller's socket was opened close-on-exec. Clearing the flag in the child lets it survive
    // execve() under the same number, the one LineOption() names.
    if (plan.inherited >= 0) fcntl(plan.inherited, F_SETFD, 0);
    // The codes 126 and 127 reach WaitForExit() like any other exit code. The directory changes
    // before execve(), so a relative program path is looked up from the new one.
    if (plan.directory != nullptr && chdir(plan.directory) != 0) _exit(126);
    // An ignored signal stays ignored across execve(), so the default action is put back for the
    // program.
    signal(SIGPIPE, SIG_DFL);
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    _exit(127);
}

// Every program the tests start, and the tests themselves, find the node
// sockets of this test process only: XDG_RUNTIME_DIR names a directory of its
// own, made at start and removed at the end, so that the tests never use the
// machine's /run/tarvell and never see each other's nodes.
struct PrivateRuntimeDirectory {
    PrivateRuntimeDirectory() {
        std::string pattern = "/tmp/test-runtime.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~PrivateRuntimeDirectory() {
        std::error_code ignored;
        // A forked copy of the test process inherits this object too; the pid check keeps that
        // copy from deleting the directory while the first process still uses it.
        if (!path.empty() && getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    pid_t owner = getpid();
};
// An object at namespace scope is built before main(), so the variable is already in environ when
// a test calls ChildEnvironment().
const PrivateRuntimeDirectory runtimeDirectory;

pid_t ForkOrFail() {
    const pid_t pid = fork();
    if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    return pid;
}

}  // namespace

PtyProgram::PtyProgram(const ProgramOptions& options) : screen_(options.rows, options.columns) {
    if (options.withoutTerminal) {
        StartWithoutTerminal(options);
        return;
    }
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    const std::string slavePath = ptsname(masterFd_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(screen_.Rows());
    size.ws_col = static_cast<unsigned short>(screen_.Columns());
    // Size and settings are dealt with before the fork: the program finds its size at the first
    // query, and before_ cannot hold a change the program made.
    ioctl(masterFd_, TIOCSWINSZ, &size);
    tcgetattr(masterFd_, &before_);

    const ExecPlan plan(options);
    pid_ = ForkOrFail();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        // A process can take a controlling terminal only as a session leader that has none, hence
        // setsid() before TIOCSCTTY. Resize() needs this too, as SIGWINCH goes to the terminal's
        // foreground process group.
        setsid();
        const int slave = open(slavePath.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        if (slave > STDERR_FILENO) close(slave);
        ExecChild(plan);
    }
    // The child has had its own copy since the fork. If ours stayed open, a socket line would show
    // no end of file when the program closes its end.
    if (options.callerLine != nullptr) options.callerLine->ReleaseChildEnd();
    screen_.Attach(masterFd_);
}

void PtyProgram::StartWithoutTerminal(const ProgramOptions& options) {
    int output[2];
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the program's output: " << std::strerror(errno);
        return;
    }
    const ExecPlan plan(options);
    pid_ = ForkOrFail();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        setsid();  // no controlling terminal either
        dup2(nothing, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        ExecChild(plan);
    }
    close(nothing);
    // A pipe gives end of file once no write end is left open, so ours has to go for Ended() to
    // become true.
    close(output[1]);
    outputFd_ = output[0];
    if (options.callerLine != nullptr) options.callerLine->ReleaseChildEnd();
    screen_.Attach(outputFd_);
}

PtyProgram::~PtyProgram() {
    // SIGKILL cannot be caught, so the wait that follows has no time limit; it also clears away
    // the zombie.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    screen_.Detach();
    if (masterFd_ >= 0) close(masterFd_);
    if (outputFd_ >= 0) close(outputFd_);
}

void PtyProgram::Type(std::string_view text) { WriteAllOrFail(masterFd_, text); }

void PtyProgram::Press(Key key) {
    Type(KeySequence(key));
    if (key == Key::Escape) std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Both bytes go out together without the pause of Press(Key::Escape), so ESC can be read as the
// prefix of the letter: 'x' is sent as 1b 78.
void PtyProgram::PressAlt(char letter) { Type(std::string("\x1b") + letter); }

void PtyProgram::Resize(int rows, int columns) {
    // The emulator changes first, so that what the program redraws after SIGWINCH lands on a
    // screen that already has the new size.
    screen_.Resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (ioctl(masterFd_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "cannot resize: " << std::strerror(errno);
}

ExitStatus PtyProgram::WaitForExit(double seconds) {
    ExitStatus status;
    if (pid_ <= 0) {
        ADD_FAILURE() << "the program never started";
        return status;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        // WNOHANG returns at once while the program runs, so the deadline can be checked about
        // every 10 ms.
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // Once reaped, the pid may be given to another process; reaped_ keeps Signal() and the
            // destructor from killing that one.
            reaped_ = true;
            status.timedOut = false;
            // An exit(3) gives exited true, code 3 and signal 0; a death by SIGKILL gives exited
            // false, code -1 and signal 9.
            status.exited = WIFEXITED(raw);
            status.code = status.exited ? WEXITSTATUS(raw) : -1;
            status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            // Let the reader take the last output.
            screen_.WaitUntil([&] { return screen_.Ended(); }, 2);
            return status;
        }
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // status still has its initial timedOut = true here, and the program is left running until it
    // ends, gets a signal or the destructor kills it.
    ADD_FAILURE() << "the program did not end within " << seconds << " s; the screen:\n" << screen_.Text();
    return status;
}

void PtyProgram::Signal(int signalNumber) {
    if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

void PtyProgram::StopReading() {
    screen_.Detach();
    // O_NONBLOCK belongs to this opening of the slave alone. It lets the loop below end with
    // EAGAIN when the buffer is full, while the program's own descriptors keep their mode.
    const int slave = open(ptsname(masterFd_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        ADD_FAILURE() << "cannot open the terminal to fill it: " << std::strerror(errno);
        return;
    }
    const std::string filler(4096, 'x');
    while (write(slave, filler.data(), filler.size()) > 0) {
    }
    if (errno != EAGAIN) ADD_FAILURE() << "filling the terminal: " << std::strerror(errno);
    close(slave);
}

termios PtyProgram::TerminalSettings() const {
    termios settings{};
    // On Linux the master reports the settings of the slave side, so changes made by the program
    // show here.
    tcgetattr(masterFd_, &settings);
    return settings;
}
