#include "export/export_type.h"

#include <string>

std::optional<ExportType> ExportTypeNamed(std::string_view word) {
    std::string text(word);
    text.erase(0, text.find_first_not_of(' '));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (text == "ASCII") return ExportType::Ascii;
    if (text == "ANSI") return ExportType::Ansi;
    if (text == "MAX") return ExportType::Max;
    return std::nullopt;
}
