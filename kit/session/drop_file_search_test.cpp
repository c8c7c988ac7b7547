/*
 * Tries the directory search on real files in a temporary directory that is made for each test and
 * removed afterwards. Both the choice among several drop files and the report on a missing
 * directory are checked.
 */
#include "kit/session/drop_file_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DropFileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/drop_search.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x\n"; }
    std::string Found(int node) {
        std::string problem;
        const std::string path = FindDropFileIn(dir_.string(), node, problem);
        EXPECT_EQ(problem, "");
        return path.empty() ? "" : fs::path(path).filename().string();
    }
    fs::path dir_;
};

// Each drop file added ranks above those already there, so the expected answer changes step by
// step and the order of the Touch calls matters.
TEST_F(DropFileSearch, FindsTheKnownNamesInAnyCaseInTheirOrder) {
    EXPECT_EQ(Found(1), "");
    Touch("chain.txt");
    Touch("dorinfo3.def");
    EXPECT_EQ(Found(0), "") << "without a node number only DORINFO1.DEF is looked for";
    EXPECT_EQ(Found(3), "dorinfo3.def");
    Touch("CallInfo.BBS");
    EXPECT_EQ(Found(3), "CallInfo.BBS");
    Touch("pcboard.sys");
    EXPECT_EQ(Found(3), "pcboard.sys");
    // The upper-case name sorts before "door.sys", so the later step also shows that the search
    // gets past the directory to the file.
    fs::create_directory(dir_ / "DOOR.SYS");  // not a file
    EXPECT_EQ(Found(3), "pcboard.sys");
    Touch("door.sys");
    EXPECT_EQ(Found(3), "door.sys");
    Touch("door32.sys");
    EXPECT_EQ(Found(3), "door32.sys");
}

TEST_F(DropFileSearch, AnUnreadableDirectoryIsTold) {
    std::string problem;
    EXPECT_EQ(FindDropFileIn((dir_ / "missing").string(), 1, problem), "");
    EXPECT_EQ(problem, "No such file or directory");
}

}  // namespace
