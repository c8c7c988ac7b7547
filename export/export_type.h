#pragma once
#include <optional>
#include <string_view>

enum class ExportType { Ascii, Ansi, Max };

// The output type a word names: leading blanks dropped, letters upper-cased;
// trailing blanks stay, so only exactly "ASCII", "ANSI" or "MAX" name a type.
std::optional<ExportType> ExportTypeNamed(std::string_view word);
