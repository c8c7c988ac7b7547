#pragma once
// A locale whose character set is ISO-8859-1, made for the tests in a
// directory of their own (the machine need not have it installed): name it
// in LC_ALL and give its directory as LOCPATH. localedef comes with the C
// library, the locale sources with the Debian package "locales".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class Latin1Locale {
public:
    static constexpr const char* Name = "en_US.ISO-8859-1";

    Latin1Locale() {
        std::string pattern = (std::filesystem::temp_directory_path() / "latin1-locale-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no directory for the locale";
            return;
        }
        directory_ = pattern;
        const std::string command = "localedef -i en_US -f ISO-8859-1 " + directory_ + "/" + Name + " 2>&1";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "localedef could not make " << Name;
    }
    ~Latin1Locale() {
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    }
    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
};
