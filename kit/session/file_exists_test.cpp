/*
 * Runs FileExists against a real scratch directory, covering a directory, a missing file and a
 * missing path.
 */
#include "kit/session/file_exists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

TEST(FileExists, AnswersLikeADirectorySearch) {
    // The process id in the name keeps test runs going on at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("fileexists." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(FileExists(dir.string()), -1);                      // a directory counts
    EXPECT_EQ(FileExists((dir / "missing.txt").string()), 0);
    EXPECT_EQ(FileExists((dir / "no-dir" / "x.txt").string()), -1);  // path not found counts too
    std::filesystem::remove_all(dir);
}

}  // namespace
