#include "driver/system/system_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/fake_clock.h"

namespace {

class FindFirstFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() / ("find_first_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_ / "sub");
        std::ofstream(directory_ / "tarvell.dat") << "12345";
        std::ofstream(directory_ / ".hidden") << "";
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::string Path(const std::string& name) const { return (directory_ / name).string(); }

    std::filesystem::path directory_;
    std::string buffer_ = std::string(45, ' ');
};

TEST_F(FindFirstFileTest, AnswersAsDos) {
    struct Case {
        std::string pattern;
        int mask;
        int code;
    } cases[] = {
        {Path("tarvell.dat") + '\0', 0x3F, 0},
        {Path("sub") + '\0', 0x3F, 0},            // a directory, asked for with every kind of entry
        {Path("sub"), 0x00, 2},                   // a directory, not asked for
        {Path("missing.dat") + '\0', 0x3F, 2},
        {Path("nowhere/tarvell.dat") + '\0', 0x3F, 3},
        {Path("tarvell.dat/x"), 0x3F, 3},         // a file used as a directory
        {Path("*.dat"), 0x3F, 0},
        {Path("*.*"), 0x00, 0},
        {Path("*.txt"), 0x3F, 18},
        {Path("nowhere/*.dat"), 0x3F, 3},
        {Path(".hidden"), 0x00, 2},
        {Path(".hidden"), 0x02, 0},
        {std::string(1, '\0'), 0x3F, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FindFirstFile(c.pattern, c.mask, buffer_), c.code);
    }
}

TEST_F(FindFirstFileTest, FillsTheWorkBufferLikeDos) {
    ASSERT_EQ(FindFirstFile(Path("tarvell.dat") + '\0', 0x3F, buffer_), 0);
    ASSERT_GE(buffer_.size(), 43u);
    EXPECT_EQ(static_cast<uint8_t>(buffer_[21]) & 0x10, 0);
    EXPECT_EQ(static_cast<uint8_t>(buffer_[26]), 5);  // size, low byte first
    EXPECT_EQ(std::string(buffer_.data() + 30), "tarvell.dat");
    ASSERT_EQ(FindFirstFile(Path("sub"), 0x10, buffer_), 0);
    EXPECT_EQ(static_cast<uint8_t>(buffer_[21]) & 0x10, 0x10);
}

TEST(SystemServices, DayOfWeekAndSharing) {
    SetFakeTime(0, 2);  // 1970-01-03, a Saturday
    EXPECT_EQ(DosDayOfWeek(), 7);
    SetFakeTime(0, 3);
    EXPECT_EQ(DosDayOfWeek(), 1);
    EXPECT_EQ(ShareInstalled(), 0);
}

}  // namespace
