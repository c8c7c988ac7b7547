#include "kit/supervision/sysop_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "driver/system/wakeup.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SysopShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("sysop_shell_test." + std::to_string(getpid()));
        fs::create_directories(dir);
        const char* shell = std::getenv("SHELL");
        // Copied at once, since a later setenv may invalidate the pointer from getenv; hadShell
        // tells an unset SHELL from an empty one.
        if (shell != nullptr) savedShell = shell;
        hadShell = shell != nullptr;
    }
    void TearDown() override {
        if (hadShell) setenv("SHELL", savedShell.c_str(), 1);
        else unsetenv("SHELL");
        fs::remove_all(dir);
    }

    // A shell script as $SHELL; its body may use $OUT, a file in the test's directory.
    void UseScript(const std::string& body) {
        const fs::path script = dir / "shell.sh";
        // The temporary stream closes the file at the end of this statement. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream(script) << "#!/bin/sh\nOUT='" << (dir / "out").string() << "'\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        setenv("SHELL", script.c_str(), 1);
    }
    std::string Out() const { return ReadWhole(dir / "out"); }

    fs::path dir;
    std::string savedShell;
    bool hadShell = false;
};

TEST_F(SysopShellTest, StartsTheShellWithoutArgumentsAndWaitsForIt) {
    // The delay makes an early return visible: the output file would not exist yet and Out would
    // give an empty string.
    UseScript("sleep 0.2; echo \"args=$#\" > \"$OUT\"");
    EXPECT_TRUE(RunSysopShell());
    EXPECT_EQ(Out(), "args=0\n");
}

TEST_F(SysopShellTest, WithoutShellSetRunsBinShReadingTheTerminal) {
    unsetenv("SHELL");
    int commands[2];
    ASSERT_EQ(pipe(commands), 0);
    const std::string script = "echo \"$0\" > '" + (dir / "out").string() + "'; exit\n";
    // The commands are short enough to fit in the pipe's buffer, so this write cannot block
    // although nobody reads yet.
    ASSERT_EQ(write(commands[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(commands[1]);
    const int savedStdin = dup(STDIN_FILENO);
    dup2(commands[0], STDIN_FILENO);
    close(commands[0]);
    const bool ran = RunSysopShell();
    // Standard input comes back before the expectations, so a failing one cannot leave later tests
    // on the pipe.
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Out(), "/bin/sh\n");
}

TEST_F(SysopShellTest, ShellInheritsNoDescriptorBeyondTheTerminal) {
    // Opened the way an inherited caller's line would be: without close-on-exec.
    const int line = open("/dev/null", O_RDWR);
    // Descriptors 0 to 2 are meant to pass to the shell, so a lower number would prove nothing.
    ASSERT_GE(line, 3);
    UseScript("for fd in /proc/$$/fd/*; do n=${fd##*/}; [ \"$n\" -gt 2 ] && readlink \"$fd\"; done > \"$OUT\"; true");
    EXPECT_TRUE(RunSysopShell());
    close(line);
    // The script's own redirection is the only descriptor above 2 it may hold.
    EXPECT_EQ(Out().find("/dev/null"), std::string::npos) << Out();
}

std::string startedMark;
bool ShellStarted() { return fs::exists(startedMark); }

// Once the call must end, the shell is hung up on; one that takes no notice
// is killed a few seconds later. Either way it is gone when the door goes on.
TEST_F(SysopShellTest, ACallThatMustEndHangsUpOnTheShell) {
    startedMark = (dir / "started").string();
    const char* const shells[] = {
        "i=0; while [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done",
        "trap '' HUP; i=0; while [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done",
    };
    for (const char* body : shells) {
        fs::remove(startedMark);
        fs::remove(dir / "out");
        UseScript(std::string("echo $$ > \"$OUT\"; touch '") + startedMark + "'; " + body + "; echo ran-out >> \"$OUT\"");
        std::atomic<bool> done{false};
        // The door is woken now and then meanwhile, as a signal or the line would.
        std::thread waker([&] {
            while (!done.load()) {
                SignalWakeup();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const bool ran = RunSysopShell(ShellStarted);
        done.store(true);
        waker.join();
        EXPECT_TRUE(ran);
        const std::string out = Out();
        EXPECT_EQ(out.find("ran-out"), std::string::npos) << body;
        ASSERT_FALSE(out.empty()) << body;
        EXPECT_NE(kill(std::stoi(out), 0), 0) << "the shell is still there: " << body;
    }
}

void Tick(int) {}

TEST_F(SysopShellTest, SignalsDuringTheWaitDoNotCutItShort) {
    struct sigaction tick {}, held {};
    tick.sa_handler = Tick;
    sigemptyset(&tick.sa_mask);
    tick.sa_flags = 0;  // no restart: waitpid sees EINTR
    sigaction(SIGALRM, &tick, &held);
    // About eight ticks fall within the script's 0.4 seconds, and the waiting calls must retry
    // after each one.
    itimerval every50ms{{0, 50000}, {0, 50000}};
    setitimer(ITIMER_REAL, &every50ms, nullptr);
    UseScript("sleep 0.4; echo done > \"$OUT\"");
    const bool ran = RunSysopShell();
    itimerval off{};
    // The timer stops before the old handler returns, because the default action of SIGALRM would
    // end the test program.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &held, nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Out(), "done\n");
}

// execv fails with ENOENT for the missing file and with EACCES for the one without execute
// permission. Both errors reach the parent through the pipe.
TEST_F(SysopShellTest, ShellThatCannotStartIsReported) {
    setenv("SHELL", (dir / "no-such-shell").c_str(), 1);
    EXPECT_FALSE(RunSysopShell());
    const fs::path notExecutable = dir / "plain.txt";
    std::ofstream(notExecutable) << "text\n";
    setenv("SHELL", notExecutable.c_str(), 1);
    EXPECT_FALSE(RunSysopShell());
}

}  // namespace
