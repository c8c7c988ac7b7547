/*
 * Turns the entries that have an address into INI sections, one for each board, in list order.
 * BuildSynctermList passes each board's name through SectionName, which removes what the format
 * cannot hold, and then through UniqueName, which shares one set of taken names for the whole
 * file.
 */
#include "export/syncterm_list.h"

#include <set>
#include <string_view>

#include "listfile/upper_case.h"

namespace {

// The terminal reserves this section name for itself.
constexpr std::string_view ReservedName = "syncterm-system-cache";

std::string SectionName(std::string_view stored) {
    std::string name;
    for (char c : stored) {
        if (c == '[') c = '(';
        else if (c == ']') c = ')';
        else if (c == '|') c = '/';
        name += c;
    }
    // A name of blanks only finds no other character, so everything is erased and the placeholder
    // steps in.
    name.erase(0, name.find_first_not_of(' '));
    if (name.empty()) name = "(no name)";
    return name;
}

// name, or name (2), name (3)... whichever no earlier section has taken.
std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string candidate = name;
    // Names are compared in upper case. The number is always added to the original name, so a
    // third "Night Owl" becomes "Night Owl (3)", not "Night Owl (2) (3)".
    for (int n = 2; taken.count(UpperCase(candidate)) != 0 || UpperCase(candidate) == UpperCase(ReservedName); ++n)
        candidate = name + " (" + std::to_string(n) + ")";
    taken.insert(UpperCase(candidate));
    return candidate;
}

void AppendKey(std::string_view key, std::string_view value, std::string& out) {
    out += '\t';
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

}  // namespace

const char* SynctermConnectionType(AddressScheme scheme) {
    switch (scheme) {
        case AddressScheme::Telnet: return "Telnet";
        case AddressScheme::Ssh: return "SSH";
        case AddressScheme::Rlogin: return "RLogin";
    }
    // Reached only by a value outside the enumeration.
    return "Telnet";
}

std::string BuildSynctermList(const ExportList& list, const RowProgress& beforeRow) {
    std::string out;
    std::set<std::string> taken;
    for (const ExportEntry& entry : list.entries) {
        // Skipped before beforeRow, so progress counts only written sections.
        if (!entry.address) continue;
        beforeRow();
        if (!out.empty()) out += '\n';
        out += '[' + UniqueName(SectionName(TrimmedField(entry.record, ListingRecord::BbsName)), taken) + "]\n";
        AppendKey("ConnectionType", SynctermConnectionType(entry.address->scheme), out);
        AppendKey("Address", entry.address->host, out);
        AppendKey("Port", std::to_string(entry.address->port), out);
        AppendKey("Comment", TrimmedField(entry.record, ListingRecord::Comments), out);
    }
    return out;
}
