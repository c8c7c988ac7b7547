/*
 * Checks the string helpers at their edges: input of blanks alone, ranges reaching past either
 * end, and numbers already at or over the width.
 */
#include "kit/session/text_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, TrimBothAndCutRange) {
    EXPECT_EQ(TrimBoth("   "), "");
    // The tab is no blank here: the search from the end stops at it, so only the space behind it
    // goes.
    EXPECT_EQ(TrimBoth("  a b \t "), "a b \t");
    struct Cut { const char* text; int from, to; const char* expected; };
    const Cut cuts[] = {
        {"ABCDEF", 2, 4, "AEF"},  {"ABCDEF", 1, 6, ""},       {"ABCDEF", 0, 2, "CDEF"},
        {"ABCDEF", 5, 99, "ABCD"}, {"ABCDEF", 4, 2, "ABCCDEF"}, {"ABC", 9, 10, "ABC"},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(CutRange(c.text, c.from, c.to), c.expected) << c.text << " " << c.from << ".." << c.to;
}

TEST(TextHelpers, ZeroPaddedFillsToTheWidthOnly) {
    EXPECT_EQ(ZeroPadded(7, 2), "07");
    EXPECT_EQ(ZeroPadded(0, 2), "00");
    EXPECT_EQ(ZeroPadded(59, 2), "59");
    EXPECT_EQ(ZeroPadded(2026, 4), "2026");
    EXPECT_EQ(ZeroPadded(123, 2), "123");
}

}  // namespace
