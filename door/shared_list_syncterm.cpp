#include <cstdlib>
#include <map>
#include <string>

#include "door/shared_list.h"
#include "listfile/cp437_text.h"
#include "listfile/upper_case.h"

// The dialing directory as the terminal reads it: "[name]" opens a section
// (the name ends at the last "]", blanks around it dropped), "key=value"
// lines belong to the section above them (keys in any letter case), lines
// starting with ";" or "#" are comments and "!eof" ends the file. Other
// "!" directives (such as "!include") are passed over: an imported file
// names no other file to read. Keys above the first section are the
// terminal's defaults, not a board.

namespace {

struct Section {
    std::string name;
    std::map<std::string, std::string> keys;  // upper-cased key -> value
};

struct ConnectionKind {
    const char* name;
    const char* scheme;  // nullptr: no internet board
    int port;
};

// The terminal's connection types in its own order (a number names one too).
constexpr ConnectionKind Kinds[] = {
    {"UNKNOWN", nullptr, 0},     {"RLOGIN", "rlogin", 513}, {"RLOGINREVERSED", "rlogin", 513},
    {"TELNET", "telnet", 23},    {"RAW", nullptr, 0},       {"SSH", "ssh", 22},
    {"SSHNA", "ssh", 22},        {"MODEM", nullptr, 0},     {"SERIAL", nullptr, 0},
    {"SHELL", nullptr, 0},       {"MBBSGHOST", nullptr, 0}, {"TELNETS", nullptr, 0},
};
constexpr std::size_t SshKind = 5;  // what the terminal takes when no type is given

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

const ConnectionKind& KindNamed(const std::string& value) {
    const std::string upper = UpperCase(value);
    for (const ConnectionKind& kind : Kinds)
        if (upper == kind.name) return kind;
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (!value.empty() && *end == '\0' && number >= 0 && number < static_cast<long>(std::size(Kinds)))
        return Kinds[number];
    return Kinds[SshKind];
}

int PortOf(const std::string& value, int fallback) {
    char* end = nullptr;
    const long port = std::strtol(value.c_str(), &end, 10);
    return !value.empty() && *end == '\0' && port >= 1 && port <= 65535 ? static_cast<int>(port) : fallback;
}

// Splits bytes into sections; false (with the line number) when a line is
// none of the INI forms.
bool ReadSections(std::string_view bytes, std::vector<Section>& sections, std::size_t& badLine) {
    std::size_t number = 0;
    bool inSection = false;
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = bytes.find('\n');
        std::string line = Trimmed(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line = Trimmed(line.substr(0, line.size() - 1));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '!') {
            if (UpperCase(line) == "!EOF") break;
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string::npos) return badLine = number, false;
            sections.push_back({Trimmed(line.substr(1, close - 1)), {}});
            inSection = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) return badLine = number, false;
        if (inSection) sections.back().keys[UpperCase(Trimmed(line.substr(0, equals)))] = Trimmed(line.substr(equals + 1));
    }
    return true;
}

}  // namespace

std::string ReadSynctermList(std::string_view bytes, SharedList& list) {
    std::vector<Section> sections;
    std::size_t badLine = 0;
    if (!ReadSections(bytes, sections, badLine))
        return "it is neither a tarvell.json nor a syncterm.lst (line " + std::to_string(badLine) +
               " is no INI section, key or comment)";
    if (sections.empty()) return "it is neither a tarvell.json nor a syncterm.lst (it has no [section])";
    // A directory written in UTF-8 is converted; otherwise its bytes are the terminal's code page 437.
    const bool utf8 = IsUtf8(bytes);
    const auto text = [utf8](const std::string& value) { return utf8 ? Utf8ToCp437(value) : value; };
    for (Section& section : sections) {
        if (UpperCase(section.name) == "SYNCTERM-SYSTEM-CACHE") continue;  // the terminal's own
        const auto value = [&section](const char* key) {
            const auto found = section.keys.find(key);
            return found == section.keys.end() ? std::string() : found->second;
        };
        const ConnectionKind& kind = KindNamed(value("CONNECTIONTYPE"));
        const std::string host = value("ADDRESS");
        if (kind.scheme == nullptr || host.empty()) {
            ++list.notInternet;
            continue;
        }
        SharedEntry entry;
        entry.name = text(section.name);
        entry.comments = text(value("COMMENT"));
        entry.address = SharedAddressText(kind.scheme, host, PortOf(value("PORT"), kind.port));
        if (entry.address.empty()) ++list.badAddress;
        else list.entries.push_back(std::move(entry));
    }
    return {};
}
