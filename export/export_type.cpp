/*
 * One table ties each type to its word, file name and progress text, and the lookups search it
 * from the top. IsDisplayFile keeps its own list, so a new display type has to be added there too.
 */
#include "export/export_type.h"

#include <string>

#include "listfile/upper_case.h"

namespace {

struct TypeInfo {
    ExportType type;
    std::string_view word;
    const char* file;
    const char* progress;
};

constexpr TypeInfo Types[] = {
    {ExportType::Ascii, "ASCII", "tarvell.asc", "BBS Records to Tarvell.ASC"},
    {ExportType::Ansi, "ANSI", "tarvell.ans", "BBS Records to Tarvell.ANS"},
    {ExportType::Max, "MAX", "tarvell.bbs", "BBS Records to Tarvell.BBS"},
    {ExportType::Html, "HTML", "tarvell.html", "BBS Records to Tarvell.HTML"},
    {ExportType::Json, "JSON", "tarvell.json", "BBS Records to Tarvell.JSON"},
    {ExportType::Syncterm, "SYNCTERM", "syncterm.lst", "BBS Records to SyncTERM.LST"},
};

const TypeInfo& InfoOf(ExportType type) {
    for (const TypeInfo& info : Types)
        if (info.type == type) return info;
    // Keeps the reference valid for a type without a row, which would then get the ASCII file's
    // name and text.
    return Types[0];
}

}  // namespace

std::optional<ExportType> ExportTypeNamed(std::string_view word) {
    std::string text = UpperCase(word);
    // For a word that is empty or all blanks the search gives npos, which erases everything, and
    // the empty text matches no row. " ansi" becomes "ANSI".
    text.erase(0, text.find_first_not_of(' '));
    for (const TypeInfo& info : Types)
        if (text == info.word) return info.type;
    return std::nullopt;
}

bool IsDisplayFile(ExportType type) {
    return type == ExportType::Ascii || type == ExportType::Ansi || type == ExportType::Max;
}

const char* ExportFileName(ExportType type) { return InfoOf(type).file; }

const char* ExportProgressText(ExportType type) { return InfoOf(type).progress; }
