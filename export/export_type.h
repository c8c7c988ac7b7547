#pragma once
#include <optional>
#include <string_view>

// The display files a board shows (ASCII, ANSI, Maximus: code page 437, at
// most 500 entries) and the files for the world beyond it (a web page, a
// JSON list, a terminal's dialing directory: every entry).
enum class ExportType { Ascii, Ansi, Max, Html, Json, Syncterm };

// The output type a word names: leading blanks dropped, letters upper-cased;
// trailing blanks stay, so only exactly "ASCII", "ANSI", "MAX", "HTML",
// "JSON" or "SYNCTERM" name a type.
std::optional<ExportType> ExportTypeNamed(std::string_view word);

// True for the three display files, which hold at most 500 entries.
bool IsDisplayFile(ExportType type);
// The fixed output file name of each type.
const char* ExportFileName(ExportType type);
// What the writing progress line names: "BBS Records to Tarvell.ASC" and so on.
const char* ExportProgressText(ExportType type);
