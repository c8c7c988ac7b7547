#include "kit/session/call_log.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kit/session/fatal_exit.h"
#include "kit/session/session_state.h"
#include "kit/session/startup_line.h"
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

// What follows the stamp, for text as a drop file or the door gives it.
TEST_F(CallLog, TheLogHoldsTextOnly) {
    const fs::path log = dir_ / "tarvell.log";
    ChooseCallLog(log.string());
    const std::pair<std::string, std::string> cases[] = {
        {"JOHN \xc2\x9b" "2J CALLER", "JOHN ?2J CALLER"},    // C1 CSI in UTF-8: a clear screen in a terminal
        {"RAW \x9b" "2J \x85 \x80", "RAW ?2J ? ?"},          // C1 as raw bytes
        {"DEL\x7f" "BEL\x07", "DEL?BEL?"},
        {"M\xc3\xbcller \xe2\x95\x90 \xf0\x9f\x93\x9e", "M\xc3\xbcller \xe2\x95\x90 \xf0\x9f\x93\x9e"},
        {"CUT \xc3 \xe2\x95 \xff \xc0\xaf \xed\xa0\x80", "CUT ? ?? ? ?? ???"},  // no UTF-8: stray, cut, overlong, surrogate
    };
    for (const auto& [text, shown] : cases) LogEvent(text);
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find(": ") + 2), cases[i].second) << cases[i].first;
}

// A new log is the sysop's alone whatever the umask; one the sysop opened to
// others stays as it is.
TEST_F(CallLog, ANewLogIsCreatedPrivateAndAnOldOneKeepsItsMode) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        const fs::path log = dir_ / ("umask" + std::to_string(mask) + ".log");
        const mode_t before = umask(mask);
        ChooseCallLog(log.string());
        LogEvent("new");
        umask(before);
        struct stat info {};
        ASSERT_EQ(stat(log.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "umask " << std::oct << mask;
    }
    const fs::path shared = dir_ / "shared.log";
    std::ofstream(shared) << "old\n";
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
    ChooseCallLog(shared.string());
    LogEvent("more");
    struct stat info {};
    ASSERT_EQ(stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A node fills the disk under the log mid-line and is told once; once there
// is room again another node appends. Every line in the log is whole.
TEST_F(CallLog, AFullDiskLeavesNoHalfLineForTheNextNode) {
    const fs::path disk = dir_ / "disk";
    fs::create_directory(disk);
    const std::string source = "call_log_test." + std::to_string(getpid());
    if (mount(source.c_str(), disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); run as root";
    std::ofstream(disk / "ballast") << std::string(4096, 'b');
    const fs::path log = disk / "tarvell.log";
    const std::string filler(299, 'x');
    Session.NodeNumber = 1;
    ChooseCallLog(log.string());
    testing::internal::CaptureStderr();
    for (int n = 0; n < 60; ++n) LogEvent(filler);  // 12 KiB hold about 36
    const std::string told = testing::internal::GetCapturedStderr();
    fs::remove(disk / "ballast");
    Session.NodeNumber = 2;
    ChooseCallLog(log.string());
    LogEvent("second node");
    ChooseCallLog("OFF");
    const std::vector<std::string> lines = LinesOf(log);
    const std::uintmax_t size = fs::file_size(log);
    umount2(disk.c_str(), MNT_DETACH);

    const std::string notice = "Call log ( " + log.string() + " ) not written: No space left on device";
    EXPECT_NE(told.find(notice), std::string::npos) << told;
    EXPECT_EQ(told.find(notice), told.rfind(notice)) << "told more than once";
    ASSERT_GT(lines.size(), 30u);
    EXPECT_LT(lines.size(), 60u);
    const std::string stamp = "2024-10-04 10:05:09 node ";
    const std::string pid = " pid " + std::to_string(getpid()) + ": ";
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], stamp + "1" + pid + filler) << "line " << i;
    EXPECT_EQ(lines.back(), stamp + "2" + pid + "second node");
    EXPECT_EQ(size, (lines.size() - 1) * (lines[0].size() + 1) + lines.back().size() + 1);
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

// Runs `body` in a child whose standard error is the file `path`, with
// JOURNAL_STREAM naming that file when `journal`, naming another file when
// `elsewhere`, unset otherwise; returns what the child wrote there.
template <typename Body>
std::string StandardErrorOfChild(const fs::path& path, bool journal, bool elsewhere, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        struct stat info {};
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || fstat(fd, &info) != 0) _exit(99);
        const unsigned long long inode = info.st_ino + (elsewhere ? 1 : 0);
        const std::string stream = std::to_string(info.st_dev) + ":" + std::to_string(inode);
        if (journal || elsewhere) setenv("JOURNAL_STREAM", stream.c_str(), 1);
        else unsetenv("JOURNAL_STREAM");
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CallLog, OnTheJournalEachLineCarriesItsPriorityAndNoStampOfItsOwn) {
    auto logThree = [] {
        Session.NodeNumber = 3;
        ChooseCallLog("-");
        LogEvent("call start: JOHN CALLER, local");
        LogEvent("ignored: NODE3", LogPriority::Warning);
        LogEvent("start-up failed: no drop file", LogPriority::Error);
    };
    EXPECT_EQ(StandardErrorOfChild(dir_ / "journal", true, false, logThree),
              "<6>node 3: call start: JOHN CALLER, local\n"
              "<4>node 3: ignored: NODE3\n"
              "<3>node 3: start-up failed: no drop file\n");
    for (const bool elsewhere : {false, true}) {
        const std::string written = StandardErrorOfChild(dir_ / "plain", false, elsewhere, logThree);
        EXPECT_EQ(written.find('<'), std::string::npos) << written;
        EXPECT_NE(written.find("2024-10-04 10:05:09 node 3 pid "), std::string::npos) << written;
        EXPECT_NE(written.find(": ignored: NODE3\n"), std::string::npos) << written;
    }
}

// With the log on standard error, a failed start-up is one line there, at
// the error priority; the hint below it is information.
TEST_F(CallLog, AFailedStartUpIsWrittenOnce) {
    const std::string written = StandardErrorOfChild(dir_ / "journal", true, false, [] {
        ChooseCallLog("-");
        ShowStartupLine("Looked for DOOR.SYS", 14, LogPriority::Info);
        FatalStartupMessage("No drop file!", 12);
    });
    EXPECT_EQ(written, "<6>node -: Looked for DOOR.SYS\n<3>node -: No drop file!\n");
    const std::string withFileLog = StandardErrorOfChild(dir_ / "plain", true, false, [&] {
        ChooseCallLog((dir_ / "tarvell.log").string());
        FatalStartupMessage("No drop file!", 12);
    });
    EXPECT_EQ(withFileLog, "<3>No drop file!\n");
    const std::vector<std::string> logged = LinesOf(dir_ / "tarvell.log");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].ends_with(": start-up failed: No drop file!")) << logged[0];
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
