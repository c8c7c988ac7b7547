#include "listfile/cp437_text.h"

#include <gtest/gtest.h>

TEST(Cp437TextTest, Utf8TurnsIntoCodePage437WithQuestionMarksForTheRest) {
    const struct {
        const char* utf8;
        const char* cp437;
        bool wellFormed;
    } cases[] = {
        {"Harbour <&> \"Light\"", "Harbour <&> \"Light\"", true},
        {"Café München", "Caf\x82 M\x81nchen", true},
        {"╔═╗ ░▒▓ │", "\xC9\xCD\xBB \xB0\xB1\xB2 \xB3", true},
        {"« » ½ ß π", "\xAE \xAF \xAB \xE1 \xE3", true},
        {"東京 €", "?? ?", true},        // characters code page 437 lacks
        {"\xF0\x9F\x98\x80!", "?!", true},  // beyond the first plane
        {"a\xFFz", "a?z", false},          // a byte that starts nothing
        {"a\xC3", "a?", false},            // cut short at the end
        {"a\xC3(", "a?(", false},          // cut short by the next character
        {"\xC0\xAF", "??", false},         // overlong "/"
        {"\xED\xA0\x80", "???", false},    // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", "????", false},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
        EXPECT_EQ(IsUtf8(c.utf8), c.wellFormed) << c.utf8;
    }
}

TEST(Cp437TextTest, EveryByteFromTheHighHalfComesBackThroughUtf8) {
    std::string high;
    for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
    const std::string utf8 = Cp437ToUtf8(high);
    EXPECT_TRUE(IsUtf8(utf8));
    EXPECT_EQ(Utf8ToCp437(utf8), high);
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
}
