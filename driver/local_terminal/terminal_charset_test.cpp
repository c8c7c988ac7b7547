/*
 * Puts LC_ALL, LC_CTYPE and LANG through a table of settings and checks the answer of
 * TerminalTakesUtf8() for each. The Latin-1 rows need a real locale, so its directory goes into
 * LOCPATH first. The environment belongs to the whole process, so it is saved before the first
 * change and put back when the test leaves.
 */
#include "driver/local_terminal/terminal_charset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iterator>
#include <string>

#include "tests/support/latin1_locale.h"

namespace {

// A null pointer leaves the variable unset, while "" sets it to an empty value.
struct LocaleCase {
    const char* what;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
};

const LocaleCase Cases[] = {
    {"no locale named", nullptr, nullptr, nullptr, true},
    {"the C locale", nullptr, nullptr, "C", true},
    {"the POSIX locale", "POSIX", nullptr, nullptr, true},
    {"a UTF-8 locale", nullptr, nullptr, "C.UTF-8", true},
    {"a locale that is not installed", nullptr, nullptr, "xx_NOWHERE.ISO-8859-1", true},
    {"a Latin-1 locale", Latin1Locale::Name, nullptr, nullptr, false},
    {"LC_ALL before the others", "C", Latin1Locale::Name, Latin1Locale::Name, true},
    {"LC_CTYPE before LANG", nullptr, Latin1Locale::Name, "C.UTF-8", false},
    {"an empty variable is not set", "", nullptr, Latin1Locale::Name, false},
};

// Unsetting matters as much as setting: otherwise a row would inherit what the row before it set.
void Set(const char* variable, const char* value) {
    if (value == nullptr) unsetenv(variable);
    else setenv(variable, value, 1);
}

// The variables as the test found them, given back at its end.
class LocaleVariables {
public:
    LocaleVariables() {
        for (size_t i = 0; i < std::size(Names); ++i) {
            const char* value = getenv(Names[i]);
            // Kept apart from the text, so that a variable set to "" is not given back as unset.
            set_[i] = value != nullptr;
            if (set_[i]) values_[i] = value;
        }
    }
    ~LocaleVariables() {
        for (size_t i = 0; i < std::size(Names); ++i) Set(Names[i], set_[i] ? values_[i].c_str() : nullptr);
    }

private:
    static constexpr const char* Names[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
    bool set_[std::size(Names)] = {};
    std::string values_[std::size(Names)];
};

TEST(TerminalCharset, OnlyALocaleNamingAnotherCharacterSetTurnsUtf8Off) {
    // Must come before the setenv below, or the changed LOCPATH would be saved as the original.
    const LocaleVariables kept;
    const Latin1Locale locale;
    setenv("LOCPATH", locale.Directory().c_str(), 1);
    for (const LocaleCase& c : Cases) {
        SCOPED_TRACE(c.what);
        Set("LC_ALL", c.lcAll);
        Set("LC_CTYPE", c.lcCtype);
        Set("LANG", c.lang);
        EXPECT_EQ(TerminalTakesUtf8(), c.utf8);
    }
}

}  // namespace
