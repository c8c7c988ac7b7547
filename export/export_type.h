#pragma once
#include <optional>

enum class ExportType { Ascii, Ansi, Max };

// The output type named by the command line: the arguments joined by single
// blanks, leading blanks dropped, letters upper-cased; trailing blanks stay,
// so only exactly "ASCII", "ANSI" or "MAX" name a type.
std::optional<ExportType> ExportTypeFromArguments(int argc, char** argv);
