#pragma once
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/listing_record.h"

// An entry's internet address: "telnet", "ssh" or "rlogin", a host name or
// address (an IPv6 address without its brackets) and a port.
struct EntryAddress {
    std::string scheme;
    std::string host;
    int port = 0;
};

struct ExportEntry {
    ListingRecord record;
    std::optional<EntryAddress> address;
};

// What the web page, the JSON list and the dialing directory are made of.
struct ExportList {
    std::string board;  // the board's name (code page 437); empty when not known
    std::time_t generated = 0;
    std::vector<ExportEntry> entries;
};

// Called before each entry's row is built, for the progress line.
using RowProgress = std::function<void()>;

// A field without its trailing blanks, as stored (code page 437).
std::string_view TrimmedField(const ListingRecord& entry, ListingField field);
// The same in UTF-8.
std::string FieldUtf8(const ListingRecord& entry, ListingField field);
