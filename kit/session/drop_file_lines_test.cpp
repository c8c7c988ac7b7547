#include "kit/session/drop_file_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "kit/session/drop_file_replace.h"
#include "kit/session/drop_test_support.h"

namespace {

using namespace std::string_literals;

TEST(DropFileLines, EachKindOfLineEndEndsALine) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string lineEnd;
    };
    const Case cases[] = {
        {"A\r\nB\r\n", {"A", "B"}, "\r\n"},
        {"A\nB\n", {"A", "B"}, "\n"},
        {"A\rB\r", {"A", "B"}, "\r"},
        {"A\n\r\nB", {"A", "", "B"}, "\n"},  // the first line's end is the file's
        {"A\r\n\r\n", {"A", ""}, "\r\n"},
        {"", {}, "\r\n"},
        {"LAST", {"LAST"}, "\r\n"},
    };
    for (const auto& c : cases) {
        const DropFileLines file = SplitDropFileLines(c.bytes);
        EXPECT_EQ(file.lines, c.lines) << c.bytes;
        EXPECT_EQ(file.lineEnd, c.lineEnd) << c.bytes;
    }
    EXPECT_EQ(SplitDropFileLines("A\nB").Line(3), "");
}

TEST(DropFileLines, TextItemsEndAtTheEndOfTheirLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"SMITH, JOHN", "SMITH, JOHN"},
        {"   1,2,3   ", "1,2,3"},
        {"\"QUOTED, TEXT\" AFTER", "QUOTED, TEXT"},
        {"  \"NOT CLOSED, TO END  ", "NOT CLOSED, TO END  "},
        {"A\0B "s, "AB"},
        {"    ", ""},
        {"", ""},
    };
    for (const auto& [line, item] : cases) EXPECT_EQ(TextItem(line), item) << line;
}

TEST(DropFileLines, NumberItemsAreTheNumberTheLineBeginsWith) {
    const std::pair<std::string, double> cases[] = {
        {"2400", 2400},       {"  -1", -1},     {"1,2,3", 1},  {"38400 BAUD", 38400},
        {"12.5 MB", 12.5},    {"+7", 7},        {"GR", 0},     {"", 0},
        {"1\0" "2"s, 12},     {"-", 0},         {".5", 0.5},
        {"1E+07", 1e7},       {"-1.5D+16", -1.5e16}, {"2.5E-3", 2.5e-3}, {"2400E", 2400},
        {"7D-", 7},           {"3EXPERT", 3},
    };
    for (const auto& [line, value] : cases) EXPECT_EQ(NumberItem(line), value) << line;
    EXPECT_EQ(NumberItem(std::string(400, '9')), std::numeric_limits<double>::max());
}

TEST(DropFileLines, WholeNumberFieldsRoundAndStayInRange) {
    EXPECT_EQ(ToInt16(2.5), 2);
    EXPECT_EQ(ToInt16(3.5), 4);
    EXPECT_EQ(ToInt16(-2.6), -3);
    EXPECT_EQ(ToInt16(70000), 32767);
    EXPECT_EQ(ToInt32(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ToReal(1e300), std::numeric_limits<float>::max());
}

TEST(DropFileReplace, ReplacesContentsKeepingModeAndFollowingLinks) {
    char pattern[] = "/tmp/drop_replace.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string target = directory + "/DOOR.SYS";
    WriteFileBytes(target, "OLD CONTENTS");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, directory + "/link");

    EXPECT_EQ(ReplaceFileContents(directory + "/link", "NEW"), "");
    EXPECT_EQ(ReadFileBytes(target), "NEW");
    EXPECT_TRUE(std::filesystem::is_symlink(directory + "/link"));
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 2);

    EXPECT_NE(ReplaceFileContents(directory + "/missing", "X"), "");
    EXPECT_FALSE(std::filesystem::exists(directory + "/missing"));
    std::filesystem::remove_all(directory);
}

}  // namespace
