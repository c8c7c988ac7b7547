/*
 * Checks the key decoder from the outside, by feeding it terminal bytes and comparing the PC keys
 * that come out. A table of byte strings covers the sequences and characters, each run through a
 * fresh decoder and read long after the wait has passed. Separate tests cover a terminal without
 * UTF-8 and the timing of bytes that arrive in pieces. Time is passed in as plain numbers, so no
 * test has to sleep.
 */
#include "driver/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Built from a count and a character because a "\0" literal would convert to an empty string.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;
};

// Expected codes follow from the decoder's tables: "ESC [ 21 ; 3 ~" is F10 with Alt, 104 + 9 =
// 113. Where a letter or digit that is also a hex digit follows an escape such as \x1b, the
// literal is split, or the compiler would read it as part of the escape.
const KeyCase Cases[] = {
    {"ordinary keys", "aZ9 \r", {"a", "Z", "9", " ", "\r"}},
    {"DEL is Backspace", "\x7f\b", {"\b", "\b"}},
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"VT220 F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"F11 F12", "\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
    {"Shift, Control, Alt F-keys", "\x1b[1;2P\x1b[15;5~\x1b[21;3~", {Ext(84), Ext(98), Ext(113)}},
    {"cursor keys, CSI form", "\x1b[A\x1b[B\x1b[D\x1b[C", {Ext(72), Ext(80), Ext(75), Ext(77)}},
    {"cursor keys, SS3 form", "\x1bOA\x1bOB\x1bOD\x1bOC", {Ext(72), Ext(80), Ext(75), Ext(77)}},
    {"cursor keys with a modifier", "\x1b[1;5A", {Ext(72)}},
    {"Home and End, every form", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
     {Ext(71), Ext(71), Ext(71), Ext(71), Ext(79), Ext(79), Ext(79), Ext(79)}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
    {"Alt letters", "\x1bx\x1bn\x1bq\x1bm\x1b" "A", {Ext(45), Ext(49), Ext(16), Ext(50), Ext(30)}},
    {"Alt digits", "\x1b" "1\x1b" "0", {Ext(120), Ext(129)}},
    {"Shift-Tab", "\x1b[Z", {Ext(15)}},
    {"keypad Enter", "\x1bOM", {"\r"}},
    {"unknown sequences give no key", "\x1b[99~\x1b[?1;2cx", {"x"}},
    {"ESC ESC is ESC, then the next key", "\x1b\x1b[A", {"\x1b", Ext(72)}},
    {"ESC and punctuation is ESC, then the character", "\x1b,", {"\x1b", ","}},
    {"UTF-8 as code page 437", "\xc3\xa9\xe2\x96\x91", {"\x82", "\xb0"}},
    {"a character code page 437 lacks gives nothing", "\xe2\x82\xacx", {"x"}},
    {"a Latin-1 byte is one key, the keys behind it their own", "\xe9" "ab\xfc", {"\xe9", "a", "b", "\xfc"}},
    {"a stray continuation byte is one key", "\xa9x", {"\xa9", "x"}},
    {"an overlong form, a surrogate and a code beyond Unicode are bytes",
     "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
     {"\xc0", "\xaf", "\xe0", "\x80", "\xaf", "\xed", "\xa0", "\x80", "\xf4", "\x90", "\x80", "\x80"}},
    {"a character cut short after the wait is its first byte", "\xe2\x96", {"\xe2", "\x96"}},
    {"a lone ESC after the wait", "\x1b", {"\x1b"}},
    {"a cut sequence after the wait is ESC and its characters", "\x1b[", {"\x1b", "["}},
};

class KeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCases, Decode) {
    KeyDecoder decoder;
    decoder.Feed(GetParam().bytes, 10.0);
    std::vector<std::string> keys;
    // Reading a full second after the feed lets cut sequences be decided too. An empty string can
    // end the loop because the decoder never queues an empty key.
    for (std::string key; !(key = decoder.NextKey(11.0)).empty();) keys.push_back(key);
    EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyCases, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique, so two descriptions may not differ in punctuation alone.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// A terminal with a character set of its own: every byte is a key as it
// stands; escape sequences and DEL are read as always.
TEST(KeyDecoder, WithoutUtf8EveryByteIsOneKey) {
    KeyDecoder decoder;
    decoder.SetUtf8(false);
    decoder.Feed("\xc3\xa9\xe9\x7f\x1b[A\x1bx", 10.0);
    std::vector<std::string> keys;
    // Read at the very time of the feed: nothing here may depend on the wait running out.
    for (std::string key; !(key = decoder.NextKey(10.0)).empty();) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"\xc3", "\xa9", "\xe9", "\b", Ext(72), Ext(45)}));
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceBeforeCallingItESC) {
    KeyDecoder decoder;
    decoder.Feed("\x1b", 1.0);
    EXPECT_EQ(decoder.NextKey(1.01), "");
    // The wait runs from the ESC at 1.0, so 0.03 seconds of the 0.04 are left.
    EXPECT_NEAR(decoder.SecondsUntilDecision(1.01), KeyDecoder::LoneEscapeWait - 0.01, 1e-9);
    decoder.Feed("[1", 1.02);
    EXPECT_EQ(decoder.NextKey(1.02), "");
    // Later pieces do not restart the wait; at 1.03 it is still running, and the finished "ESC [
    // 19 ~" is F8, 59 + 7 = 66.
    decoder.Feed("9~", 1.03);
    EXPECT_EQ(decoder.NextKey(1.03), Ext(66));
    EXPECT_LT(decoder.SecondsUntilDecision(1.03), 0);

    decoder.Feed("\x1b", 2.0);
    // The exact end of the wait already counts as elapsed.
    EXPECT_EQ(decoder.NextKey(2.0 + KeyDecoder::LoneEscapeWait), "\x1b");
    decoder.Feed("\x1b", 2.5);  // ESC, and a letter only after the wait: not Alt-X
    // Feed decides on the old ESC before it appends the x; appending first would make the two
    // Alt-X.
    decoder.Feed("x", 2.5 + 2 * KeyDecoder::LoneEscapeWait);
    EXPECT_EQ(decoder.NextKey(2.6), "\x1b");
    EXPECT_EQ(decoder.NextKey(2.6), "x");
    decoder.Feed("\xc3", 3.0);  // half a character, never finished
    EXPECT_EQ(decoder.NextKey(3.01), "");
    // The second half comes within the wait, so both bytes make one character, 0x82 in code page
    // 437.
    decoder.Feed("\xa9", 3.01);
    EXPECT_EQ(decoder.NextKey(3.01), "\x82");
}

}  // namespace
