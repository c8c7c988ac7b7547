#include "driver/local_terminal/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The locale name character types follow, as the C library picks it.
std::string_view CharacterTypeLocale() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

}  // namespace

bool TerminalTakesUtf8() {
    const std::string_view name = CharacterTypeLocale();
    if (name.empty() || name == "C" || name == "POSIX") return true;
    // The program keeps the locale it has: the one named is only looked at.
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string kept = current != nullptr ? current : "C";
    if (setlocale(LC_CTYPE, "") == nullptr) return true;
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, kept.c_str());
    return utf8;
}
