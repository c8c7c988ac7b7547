#pragma once
#include <string>
#include <string_view>

// Upper-cases the letters a to z only, as both programs compare names,
// options and searches; every other code page 437 byte stays as it is.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}
