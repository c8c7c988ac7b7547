/*
 * Maps the typed word to an output type.
 */
#include "export/export_type.h"

#include <string>

#include "listfile/upper_case.h"

std::optional<ExportType> ExportTypeNamed(std::string_view word) {
    std::string text = UpperCase(word);
    // For a word of only blanks the search gives npos, which erases it all.
    text.erase(0, text.find_first_not_of(' '));
    if (text == "ASCII") return ExportType::Ascii;
    if (text == "ANSI") return ExportType::Ansi;
    if (text == "MAX") return ExportType::Max;
    return std::nullopt;
}
