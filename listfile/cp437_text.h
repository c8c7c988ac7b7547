#pragma once
#include <string>
#include <string_view>

// Whole texts between code page 437 (the list's bytes) and UTF-8 (the web
// page, the JSON list, a shared list read back). The one place both
// programs convert texts; single bytes and keys use listfile/cp437.h.

// Each byte as the UTF-8 form of its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

// Each UTF-8 character as its code page 437 byte: ASCII stays, a character
// code page 437 lacks and every byte of a malformed sequence become '?'.
std::string Utf8ToCp437(std::string_view utf8);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);
