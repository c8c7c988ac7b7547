/*
 * Checks that CallerKeys makes the same keys from a byte stream wherever two reads divide it, then
 * what depends on time and on cursor reports. The table feeds one parameterised test, which builds
 * a fresh CallerKeys for each cut. The tests after it choose their own times, before, at or past
 * the escape wait.
 */
#include "driver/caller/caller_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    bool utf8;
    std::string sent;
    std::string keys;
};

// A literal is split where the next letter is a hex digit: "\x9f" "e" in one piece would read as a
// single longer escape. The s suffix keeps a NUL inside the string.
const Case Cases[] = {
    {"CarriageReturn", false, "1\r", "1\r"},
    {"CarriageReturnLineFeed", false, "1\r\n2\r\n", "1\r2\r"},
    {"CarriageReturnNul", false, "1\r\0"s, "1\r"},
    {"LoneLineFeed", false, "1\n", "1\r"},
    {"LineFeedAfterAnEnterIsAnotherEnter", false, "\r\n\n", "\r\r"},
    {"DeleteIsBackspace", false, "ab\x7f", "ab\b"},
    {"ArrowKeysVanish", false, "A\x1b[DB\x1b[A", "AB"},
    {"ApplicationCursorKeysVanish", false, "\x1bOAx\x1bOD", "x"},
    {"EightBitControlSequenceVanishes", false, "\x9b" "2~z", "z"},
    {"ModifiedKeyVanishes", false, "\x1b[1;5Cq", "q"},
    {"LoneEscapeStays", false, "\x1b", "\x1b"},
    {"EscapeBeforeAPlainKeyStays", false, "\x1bx", "\x1bx"},
    {"ControlKeyEndsAnUnfinishedSequence", false, "\x1b[1\r", "\r"},
    {"EnterEndsASingleShift", false, "\x1bO\r", "\r"},
    {"CodePageBytesStand", false, "Caf\x82", "Caf\x82"},
    {"CursorReportIsNoKey", false, "\x1b[12;3R", ""},
    {"Utf8Character", true, "Stra\xc3\x9f" "e", "Stra\xe1" "e"},
    {"Utf8BoxRule", true, "\xe2\x95\x90", "\xcd"},
    {"Utf8WithoutCodePageForm", true, "\xe2\x82\xac!", "?!"},
    {"Utf8CutShort", true, "\xc3x", "?x"},
    {"Utf8OverlongForm", true, "\xc0\xaf", "?"},
    {"Utf8StrayContinuation", true, "\x9bz", "?z"},
    {"Utf8EightBitControlSequence", true, "\xc2\x9b" "Az", "z"},
    {"Utf8DeleteAndEnter", true, "\xc3\xa9\x7f\r\n", "\x82\b\r"},
};

class CallerKeyStream : public ::testing::TestWithParam<Case> {};

TEST_P(CallerKeyStream, SameAtEveryCutOfTheStream) {
    const Case& c = GetParam();
    // Both ends are included, so the first and last rounds feed one empty piece.
    for (size_t cut = 0; cut <= c.sent.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        CallerKeys keys;
        keys.SetUtf8(c.utf8);
        keys.Feed(std::string_view(c.sent).substr(0, cut), 0);
        // 0.01 is inside LoneEscapeWait, so an ESC that ends the first piece can still join the
        // "[" that begins the second.
        keys.Feed(std::string_view(c.sent).substr(cut), 0.01);
        // The keys are counted at 1.0, past the wait, so that a held ESC comes out before the
        // comparison.
        std::string typed;
        while (keys.Count(1.0) > 0) typed += keys.Take();
        EXPECT_EQ(typed, c.keys);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, CallerKeyStream, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallerKeys, AnEscapeIsHeldUntilItsWaitIsOver) {
    CallerKeys keys;
    keys.Feed("\x1b", 10.0);
    EXPECT_EQ(keys.Count(10.1), 0u);
    EXPECT_NEAR(keys.SecondsUntilDecision(10.1), CallerKeys::LoneEscapeWait - 0.1, 1e-9);
    // The wait is over at exactly its length, not only after it.
    EXPECT_EQ(keys.Count(10.0 + CallerKeys::LoneEscapeWait), 1u);
    EXPECT_EQ(keys.Take(), '\x1b');
    EXPECT_LT(keys.SecondsUntilDecision(11), 0);
}

TEST(CallerKeys, BytesAfterTheEscapeWaitAreKeysOfTheirOwn) {
    CallerKeys keys;
    keys.Feed("\x1b", 0);
    // The time of this Feed settles the held ESC before the new bytes are read, so "[A" no longer
    // completes a sequence.
    keys.Feed("[A", 1.0);
    std::string typed;
    while (keys.Count(1.0) > 0) typed += keys.Take();
    EXPECT_EQ(typed, "\x1b[A");
}

TEST(CallerKeys, CursorReportIsKeptOnce) {
    CallerKeys keys;
    keys.Feed("a\x1b[24;2Rb", 0);
    int row = 0, column = 0;
    EXPECT_TRUE(keys.TakeCursorReport(row, column));
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 2);
    EXPECT_FALSE(keys.TakeCursorReport(row, column));
    // Only a and b are keys; the report between them adds none.
    EXPECT_EQ(keys.Count(0), 2u);
}

}  // namespace
