#include "driver/watch/watch_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/watch/watch_server.h"

namespace {

namespace fs = std::filesystem;

class WatchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/watch_directory.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        runtime_ = dir_ / "run";
        fs::create_directory(runtime_);
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        if (before != nullptr) runtimeBefore_ = before;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        WatchEnd();
        if (runtimeBefore_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", runtimeBefore_.c_str(), 1);
        fs::remove_all(dir_);
    }
    bool Listed(const fs::path& directory) const {
        const std::vector<std::string> found = ExistingWatchDirectories();
        return std::find(found.begin(), found.end(), directory.string()) != found.end();
    }
    fs::path dir_, runtime_;
    std::string runtimeBefore_;
};

// Whoever may write the parent could swap the node's directory for a link
// between its check and its use: such a parent is refused unless sticky.
TEST_F(WatchDirectory, AParentOthersMayWriteIsRefusedUnlessSticky) {
    const fs::path tarvell = runtime_ / "tarvell";
    ASSERT_EQ(mkdir(tarvell.c_str(), 0700), 0);
    const struct {
        mode_t parent;
        bool usable;
    } cases[] = {{0755, true}, {0700, true}, {0777, false}, {0775, false}, {01777, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(runtime_.c_str(), c.parent), 0);
        EXPECT_EQ(Listed(tarvell), c.usable) << "parent mode " << std::oct << c.parent;
    }
}

// The node's directory is swapped for a link to another during the call:
// the socket is still made and removed in the directory that was checked,
// and nothing of the same name elsewhere is touched.
TEST_F(WatchDirectory, ASwappedDirectoryNeverMakesTheNodeRemoveAnotherFile) {
    ASSERT_EQ(WatchListen(3, "JOHN CALLER"), "");
    const fs::path moved = runtime_ / "moved";
    fs::rename(runtime_ / "tarvell", moved);
    const fs::path target = dir_ / "target";
    fs::create_directory(target);
    std::ofstream(target / "node3") << "precious\n";
    fs::create_directory_symlink(target, runtime_ / "tarvell");
    WatchEnd();
    EXPECT_TRUE(fs::exists(target / "node3"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(moved / "node3")));
    EXPECT_TRUE(fs::exists(moved / "node3.lock"));
}

}  // namespace
