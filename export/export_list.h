#pragma once
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/board_address.h"
#include "listfile/listing_addresses.h"
#include "listfile/listing_record.h"

// An entry with its internet address, if it has one, and that address's
// last check.
struct ExportEntry {
    ListingRecord record;
    std::optional<BoardAddress> address;
    AddressCheck check;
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
// "telnet", "ssh" or "rlogin".
const char* SchemeName(AddressScheme scheme);
// The address as a URL: "telnet://bbs.example.org:23", "ssh://[2001:db8::1]:22".
std::string AddressUrl(const BoardAddress& address);
