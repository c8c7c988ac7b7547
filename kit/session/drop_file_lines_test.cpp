#include "kit/session/drop_file_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/session/drop_test_support.h"

namespace {

using namespace std::string_literals;

TEST(DropFileLines, EachKindOfLineEndEndsALine) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string lineEnd;
    };
    // A file without any line end, the empty one included, keeps the default CR LF.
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
    // The "s" suffix on the text with a zero byte keeps its full length; as a plain literal it
    // would end at that byte.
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
    // "1\0" and "2" are separate literals because "\02" in one piece would be read as a single
    // octal escape.
    const std::pair<std::string, double> cases[] = {
        {"2400", 2400},       {"  -1", -1},     {"1,2,3", 1},  {"38400 BAUD", 38400},
        {"12.5 MB", 12.5},    {"+7", 7},        {"GR", 0},     {"", 0},
        {"1\0" "2"s, 12},     {"-", 0},         {".5", 0.5},
        {"1E+07", 1e7},       {"-1.5D+16", -1.5e16}, {"2.5E-3", 2.5e-3}, {"2400E", 2400},
        {"7D-", 7},           {"3EXPERT", 3},
        {"-0", -0.0},         {"999999999999999", 999999999999999.0},
        {"-999999999999999", -999999999999999.0},
        // Longer whole numbers are rounded once, as written digit by digit
        // they would not be.
        {"62808753336070428", 62808753336070428.0}, {"12345678901234567890", 12345678901234567890.0},
    };
    for (const auto& [line, value] : cases) {
        EXPECT_EQ(NumberItem(line), value) << line;
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign is compared separately for the "-0"
        // case.
        EXPECT_EQ(std::signbit(NumberItem(line)), std::signbit(value)) << line;
    }
    // A number of 400 digits is beyond the range of a double, which ends near 1.8e308, so it is
    // held at the largest value.
    EXPECT_EQ(NumberItem(std::string(400, '9')), std::numeric_limits<double>::max());
}

TEST(DropFileLines, WholeNumberFieldsRoundAndStayInRange) {
    // 2.5 and 3.5 both lie halfway and go to the even neighbours 2 and 4, which rounding halves
    // upward would not give for 2.5.
    EXPECT_EQ(ToInt16(2.5), 2);
    EXPECT_EQ(ToInt16(3.5), 4);
    EXPECT_EQ(ToInt16(-2.6), -3);
    EXPECT_EQ(ToInt16(70000), 32767);
    EXPECT_EQ(ToInt32(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ToReal(1e300), std::numeric_limits<float>::max());
}

}  // namespace

// A regular file whose size the system does not tell beforehand (it reads
// larger than it stats) is still read whole.
TEST(DropFileLines, AFileLargerThanItsStatedSizeIsReadWhole) {
    std::string bytes;
    ASSERT_EQ(ReadDropFile("/proc/self/status", bytes), "");
    EXPECT_EQ(bytes.substr(0, 5), "Name:");
    EXPECT_NE(bytes.find("VmRSS:"), std::string::npos);
}
