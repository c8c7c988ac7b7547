/*
 * Checks the two states of a FixedText: zero bytes before any assignment, exactly N characters
 * after one.
 */
#include "kit/session/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedText, HoldsZeroBytesUntilAssigned) {
    FixedText<5> field;
    EXPECT_EQ(field.Str(), std::string(5, '\0'));
    FixedText<5> copy = field;
    EXPECT_EQ(copy.Str(), std::string(5, '\0'));
}

TEST(FixedText, PadsWithBlanksAndCutsToWidth) {
    FixedText<5> field;
    field = "AB";
    EXPECT_EQ(field.Str(), "AB   ");
    field = std::string("ABCDEFG");
    EXPECT_EQ(field.Str(), "ABCDE");
    // An empty value still counts as assigned, so the field turns to blanks, not to zero bytes.
    field = "";
    EXPECT_EQ(field.Str(), "     ");
    // The explicit length carries the zero byte into the string; a plain literal would end at "A".
    field = std::string("A\0B", 3);
    EXPECT_EQ(field.Str(), std::string("A\0B  ", 5));
}

}  // namespace
