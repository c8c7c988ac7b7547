#pragma once
#include <string>
#include <string_view>

// Upper-cases the letters a to z only, as the door compares names and options;
// every other code page 437 byte stays as it is.
inline std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}
