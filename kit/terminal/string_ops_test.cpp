/*
 * Drives StringOp through the session fields, as a caller would, and compares the result field
 * with the expected text. Each test starts from a freshly set up local session; within a test the
 * session persists between runs, which some checks rely on. The directory test works on real files
 * in a temporary directory that it removes at the end.
 */
#include "kit/terminal/string_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;

class StringOps : public ::testing::Test {
protected:
    void SetUp() override { StartLocalSession(); }

    // Returns whatever the result field holds afterwards, which is an older answer when the
    // operation assigned none.
    std::string Run(const std::string& name, const std::string& input) {
        Session.StringOpName = name;
        Session.StringOpInput = input;
        StringOp();
        return Session.StringOpResult;
    }
};

TEST_F(StringOps, TextOperations) {
    struct Case {
        const char* name;
        std::string input, result;
    };
    // The REVERSEBIT texts give their length because a zero byte would end a plain literal early.
    // Bytes above 0x7F must pass through the case changes untouched.
    const Case cases[] = {
        {"LTRIM", "  a b  ", "a b  "},
        {"rtrim", "  a b  ", "  a b"},
        {"LTRI", "   ", ""},
        {"UPPERCASE", "abz\x81\xe9{}", "ABZ\x81\xe9{}"},
        {"LOWER", "ABZ\x9a\xc0[]", "abz\x9a\xc0[]"},
        {"REVERSECHAR", "abcde", "edcba"},
        {"REVERSECHAR", "abcd", "dcba"},
        {"REVERSEBIT", std::string("\x00\x01\x7f\xff", 4), std::string("\xff\xfe\x80\x00", 4)},
        {"NAME", "JOHN", "John"},
        {"NAME", "o'BRIEN", "O'Brien"},
        {"NAME", "MARY ANN", "Mary Ann"},
        {"NAME", "MARY-ANN", "Mary-ann"},
        {"NAME", "J.R. EWING", "J.R. ewing"},
        {"NAME", "  mary ann  ", "Mary Ann"},
        {"NAME", "ANN.", "Ann."},
        {"NAME", "   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.name, c.input), c.result) << c.name << " " << c.input;
}

TEST_F(StringOps, NameIsUpperCasedInPlaceAndUnknownNamesDoNothing) {
    Run("ltrim", " x");
    EXPECT_EQ(Session.StringOpName, "LTRIM");
    // The "x" is still the answer of the first run, as no operation matched.
    EXPECT_EQ(Run("SHUFFLE", "abc"), "x");
    EXPECT_EQ(Run("MOR", "abc"), "x");   // fewer than four letters
    // Seven letters fall short of the ten and eleven that the two reversals compare.
    EXPECT_EQ(Run("REVERSE", "abc"), "x");
}

TEST_F(StringOps, CodeScramblesWithTheKeyAndUndoesItself) {
    Session.TimeCheck = "Y";
    const std::string secret = "Open sesame!";
    const std::string coded = Run("CODE", secret);
    // A one-letter key changes every byte by the same mask, here 0x59 ^ 0xA5 = 0xFC.
    EXPECT_NE(coded, secret);
    EXPECT_EQ(coded.size(), secret.size());
    EXPECT_EQ(Run("CODE", coded), secret);
    Session.TimeCheck = "key";
    const std::string withLongerKey = Run("CODE", secret);
    EXPECT_NE(withLongerKey, coded);
    EXPECT_EQ(Run("CODE", withLongerKey), secret);
    Session.TimeCheck = "";
    EXPECT_EQ(Run("CODE", secret), secret);
    EXPECT_EQ(Run("CODE", ""), "");
}

TEST_F(StringOps, DayOfWeekCountsFromSunday) {
    // Day 0 of the clock is a Thursday.
    const std::pair<int, const char*> days[] = {{3, " 1"}, {4, " 2"}, {2, " 7"}, {0, " 5"}};
    // Counting on from that Thursday, day 3 is a Sunday and gives 1, while day 2 is a Saturday and
    // gives 7.
    for (const auto& [day, result] : days) {
        SetFakeTime(Noon, day);
        EXPECT_EQ(Run("DAYOFWEEK", ""), result) << day;
    }
}

TEST_F(StringOps, ExistsAsksTheDirectory) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("string_ops_test." + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookups.
    std::ofstream(dir / "file.txt") << "x";
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "file.txt", "Y"},
        {dir / "sub", "Y"},
        {dir / "f*.txt", "Y"},
        {dir / "missing.txt", "N"},
        {dir / "m*.txt", "N"},
        {dir / "nodir" / "file.txt", "Y"},  // a path that does not exist counts as found
    };
    // EXPECT_EQ lets the test go on after a mismatch, so the removal below is still reached.
    for (const auto& [path, result] : cases) EXPECT_EQ(Run("EXISTS", path.string()), result) << path;
    fs::remove_all(dir);
}

}  // namespace
