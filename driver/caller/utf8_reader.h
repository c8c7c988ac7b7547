#pragma once
#include <cstddef>
#include <string_view>

// Reads the UTF-8 character that a run of bytes begins, for the caller's keys
// and the sysop's keyboard alike. The first byte gives the character's
// length; a character is broken when a byte that is no continuation comes
// before its end, when it is written longer than it needs, or when it is a
// surrogate or beyond Unicode. The two readers differ only in what a broken
// character costs.
enum class BrokenUtf8 {
    OneQuestionMark,  // the broken character, as far as it went, is one '?'
    FirstByteAlone,   // its first byte stands alone; the rest is read afresh
};

struct Utf8Read {
    enum class Result { Character, Incomplete, Broken };
    Result result = Result::Incomplete;
    size_t length = 0;  // bytes taken: the character's, or the broken part's by the rule
    char32_t code = 0;  // Result::Character only
};

// bytes is not empty. An ASCII byte is a character of its own.
Utf8Read ReadUtf8(std::string_view bytes, BrokenUtf8 rule);
