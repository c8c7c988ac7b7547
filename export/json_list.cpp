/*
 * Writes the list as JSON text by hand, so each function here keeps its own commas and brackets
 * right. BuildJsonList writes the outer object and AppendEntry one object per entry. Code page 437
 * text is converted to UTF-8 before JsonString quotes it, and an absent board name, address, check
 * or time becomes null.
 */
#include "export/json_list.h"

#include <cstdio>

#include "listfile/cp437_text.h"

namespace {

struct JsonField {
    const char* key;
    ListingField field;
};

// The order here is the order in the output. An importing board finds the values by these keys, so
// renaming one changes the format.
constexpr JsonField Fields[] = {
    {"name", ListingRecord::BbsName},       {"phone", ListingRecord::PhoneNumber},
    {"speed", ListingRecord::MaxBaud},      {"software", ListingRecord::Software},
    {"comments", ListingRecord::Comments},  {"enteredBy", ListingRecord::EnteredBy},
};

// Zero stands for no time, which would otherwise read as a day in 1970.
std::string TimeOrNull(int64_t seconds) { return seconds == 0 ? "null" : JsonString(IsoTime(seconds)); }

void AppendCheck(const AddressCheck& check, std::string& out) {
    out += "{\"lastAnswer\": " + TimeOrNull(check.lastAnswer) + ", \"lastAttempt\": " + TimeOrNull(check.lastAttempt) +
           ", \"failingSince\": " + TimeOrNull(check.failingSince) + ", \"failure\": " +
           JsonString(Cp437ToUtf8(check.failure)) + ", \"banner\": " + JsonString(Cp437ToUtf8(check.banner)) + "}";
}

void AppendEntry(const ExportEntry& item, std::string& out) {
    const ListingRecord& entry = item.record;
    out += "    {";
    // Empty for the first field and a comma from then on, so no comma is left over at either end.
    const char* separator = "";
    for (const JsonField& f : Fields) {
        out += separator;
        out += JsonString(f.key);
        out += ": ";
        out += JsonString(FieldUtf8(entry, f.field));
        separator = ", ";
    }
    out += ", \"address\": ";
    if (item.address) {
        // The host goes without the brackets AddressUrl adds, as the port has a member of its own.
        out += "{\"scheme\": " + JsonString(SchemeName(item.address->scheme)) + ", \"host\": " +
               JsonString(item.address->host) + ", \"port\": " + std::to_string(item.address->port) + "}";
    } else {
        out += "null";
    }
    out += ", \"check\": ";
    // The results count only for an entry with an address that was tried at least once.
    if (item.address && item.check.lastAttempt != 0) AppendCheck(item.check, out);
    else out += "null";
    out += '}';
}

}  // namespace

// Adds the surrounding quotes itself, so callers must not.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string IsoTime(std::time_t time) {
    std::tm utc{};
    char text[32] = "";
    // A time that cannot be converted or formatted gives the fixed text below, so callers get a
    // well-formed time in either case.
    if (gmtime_r(&time, &utc) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return "1970-01-01T00:00:00Z";
    return text;
}

std::string BuildJsonList(const ExportList& list, const RowProgress& beforeRow) {
    std::string out = "{\n  \"board\": ";
    out += list.board.empty() ? "null" : JsonString(Cp437ToUtf8(list.board));
    out += ",\n  \"generated\": " + JsonString(IsoTime(list.generated)) + ",\n  \"entries\": [";
    const char* separator = "\n";
    for (const ExportEntry& entry : list.entries) {
        beforeRow();
        out += separator;
        AppendEntry(entry, out);
        separator = ",\n";
    }
    // An empty list closes on the same line as "[]"; otherwise the bracket goes on a line of its
    // own.
    out += list.entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
