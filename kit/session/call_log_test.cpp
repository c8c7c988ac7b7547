/*
 * Exercises the call log against real files: each test picks a log with ChooseCallLog, sends text
 * through LogEvent and reads the file back line by line. The fixture gives every test an empty
 * directory, a fresh Session and a fixed clock, so the stamps can be compared literally. The open
 * log, Session and the clock belong to the process, which is why forked nodes can each set their
 * own.
 */
#include "kit/session/call_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/session/session_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives no lines, the same as an empty one.
std::vector<std::string> LinesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CallLog : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/call_log.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Session = SessionState{};
        SetFakeTime(10 * 3600 + 5 * 60 + 9);  // 10:05:09 on day 20000, 2024-10-04
    }
    void TearDown() override {
        // The log's descriptor outlives the test object; switching the log off closes it, so the
        // next test starts without one.
        ChooseCallLog("OFF");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(CallLog, EachEventIsOneStampedLineAppended) {
    const fs::path log = dir_ / "tarvell.log";
    std::ofstream(log) << "an older line\n";
    ChooseCallLog(log.string());
    LogEvent("call start: JOHN CALLER, local");
    // Stamp reads the node for each event: the line before this shows "-", its text for a node of
    // 0 or less, the next one "node 3".
    Session.NodeNumber = 3;
    // A caller's name can neither start a line of its own nor reach the
    // terminal the log is read on as an escape sequence.
    LogEvent("JOHN\nFAKE added \"\x1b[2JX\"");
    const std::string pid = std::to_string(getpid());
    const std::vector<std::string> expected = {
        "an older line",
        "2024-10-04 10:05:09 node - pid " + pid + ": call start: JOHN CALLER, local",
        "2024-10-04 10:05:09 node 3 pid " + pid + ": JOHN?FAKE added \"?[2JX\"",
    };
    EXPECT_EQ(LinesOf(log), expected);
}

TEST_F(CallLog, OffWritesNothingAndTheDefaultIsInTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    ChooseCallLog("off");
    LogEvent("not kept");
    EXPECT_FALSE(fs::exists(dir_ / "tarvell.log"));
    ChooseCallLog("");
    LogEvent("kept");
    // Goes back before the first ASSERT, which could leave the test early with the process still
    // inside the directory that TearDown removes.
    fs::current_path(before);
    ASSERT_EQ(LinesOf(dir_ / "tarvell.log").size(), 1u);
    EXPECT_TRUE(LinesOf(dir_ / "tarvell.log")[0].ends_with(": kept"));
}

// Planted in a directory others may write: a link is never followed, a FIFO
// never blocks the door; the call goes on without a log. Run as a node of
// another user, who could write the link's target.
TEST_F(CallLog, ALinkOrFifoInItsPlaceIsNeverWrittenThrough) {
    if (!other_user::Possible()) GTEST_SKIP() << "only root can become another user";
    const fs::path target = dir_ / "elsewhere";
    std::ofstream(target) << "precious\n";
    const fs::perms readWriteForAll = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    // Set explicitly because the umask limits the mode of a new file. With the target writable by
    // all, only the refusal to follow the link keeps it unchanged.
    fs::permissions(target, readWriteForAll);
    fs::permissions(dir_, fs::perms::all);
    fs::create_symlink(target, dir_ / "linked.log");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.log");
    ASSERT_EQ(mkfifo((dir_ / "fifo.log").c_str(), 0666), 0);
    fs::permissions(dir_ / "fifo.log", readWriteForAll);
    const std::string report = other_user::Run([&] {
        for (const char* name : {"linked.log", "dangling.log", "fifo.log"}) {
            // Each open fails, the links with ELOOP and the FIFO, which has no reader, with ENXIO.
            // That leaves no descriptor, so LogEvent returns at once.
            ChooseCallLog((dir_ / name).string());
            LogEvent("must not land anywhere");
        }
        return std::string();
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(LinesOf(target), std::vector<std::string>{"precious"});
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(CallLog, EightNodesAtOnceNeverBreakALine) {
    const fs::path log = dir_ / "tarvell.log";
    constexpr int Nodes = 8, LinesEach = 400;
    const std::string filler(300, 'x');
    std::vector<pid_t> children;
    for (int node = 1; node <= Nodes; ++node) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Session.NodeNumber = static_cast<float>(node);
            ChooseCallLog(log.string());  // each node opens (and may create) the log itself
            for (int n = 0; n < LinesEach; ++n) LogEvent("line " + std::to_string(n) + " " + filler);
            // Ends the child here: returning would run TearDown, which deletes the directory while
            // other nodes still write to it.
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // "2024-10-04 10:05:09 node N pid P: line L xxx...": nothing of another line inside.
    auto whole = [&](const std::string& line) {
        const std::string stamp = "2024-10-04 10:05:09 node ";
        const std::size_t text = line.find(": line ");
        // The length limit adds 7 for ": line ", 3 for a number up to 399, 1 for the space and 300
        // for the filler, so a line with a second text inside it is too long.
        return line.starts_with(stamp) && line[stamp.size()] >= '1' && line[stamp.size()] <= '8' &&
               line.compare(stamp.size() + 1, 5, " pid ") == 0 && text != std::string::npos &&
               line.ends_with(" " + filler) && line.size() <= text + 7 + 3 + 1 + filler.size();
    };
    const std::vector<std::string> lines = LinesOf(log);
    // 8 nodes with 400 lines each make 3200; a lost or overwritten line shows up here even if the
    // others are whole.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(Nodes * LinesEach));
    int broken = 0;
    for (const std::string& line : lines)
        if (!whole(line)) ++broken;
    EXPECT_EQ(broken, 0);
}

}  // namespace
