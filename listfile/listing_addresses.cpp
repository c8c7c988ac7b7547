/*
 * Turns the text of the address file into addresses and back, and decides which entry of the list
 * each address belongs to. A reader goes through ReadListAddresses: AddressPathFor names the file,
 * ReadAddressFile parses it line by line, and MatchAddresses ties the parsed lines to the list as
 * it stands now. AddressFileText writes the form that ReadLine takes apart, so a change to one
 * needs the same change in the other.
 */
#include "listfile/listing_addresses.h"


#include <cerrno>
#include <climits>
#include <limits>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "listfile/board_address.h"
#include "listfile/listing_io.h"
#include "listfile/whole_file_io.h"

namespace {

constexpr std::string_view Header = "TARVELL-ADR 1";
constexpr std::size_t FieldCount = 8;
constexpr std::size_t MaxBanner = 60;
constexpr char HexDigits[] = "0123456789abcdef";

std::string_view Contents(const ListingRecord& record) { return {record.bytes, ListingRecord::Size}; }

std::string ToHex(const ListingRecord& record) {
    std::string hex;
    hex.reserve(ListingRecord::Size * 2);
    for (const char c : Contents(record)) {
        // Through unsigned char, since a negative char would give a negative index. Byte 0xE4 is
        // 228: 228 >> 4 = 14 gives 'e', 228 & 15 = 4 gives '4'.
        const auto byte = static_cast<unsigned char>(c);
        hex += HexDigits[byte >> 4];
        hex += HexDigits[byte & 15];
    }
    return hex;
}

// Lower case only, as ToHex writes it; an upper-case digit makes the whole line malformed.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool FromHex(std::string_view hex, ListingRecord& record) {
    if (hex.size() != ListingRecord::Size * 2) return false;
    for (std::size_t i = 0; i < ListingRecord::Size; ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        record.bytes[i] = static_cast<char>(high * 16 + low);
    }
    return true;
}

// Takes digits only, no sign. Eighteen digits stay below 10^18, which int64_t holds, so value
// cannot overflow before it is compared with max.
bool ReadNumber(std::string_view digits, int64_t max, int64_t& value) {
    if (digits.empty() || digits.size() > 18) return false;
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

bool IsKnownFailure(std::string_view failure) {
    for (const char* known : {"", CheckFailure::NoSuchHost, CheckFailure::Refused, CheckFailure::TimedOut,
                              CheckFailure::Closed, CheckFailure::NotContacted})
        if (failure == known) return true;
    return false;
}

bool IsPrintable(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

// On false, stored may be partly filled, so the caller must discard it.
bool ReadLine(std::string_view line, StoredAddress& stored) {
    std::string_view fields[FieldCount];
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t tab = line.find('\t', start);
        // A ninth field is refused before it would be written past the end of the array.
        if (count == FieldCount) return false;
        fields[count] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count + 1 != FieldCount) return false;
    int64_t position = 0;
    BoardAddress address;
    // The address must come back from AddressText as exactly the same text, so another spelling is
    // refused even when it parses.
    if (!ReadNumber(fields[0], INT32_MAX, position) || position < 1 || !FromHex(fields[1], stored.record) ||
        !ParseBoardAddress(fields[2], address).empty() || AddressText(address) != fields[2] ||
        !ReadNumber(fields[3], INT64_MAX / 10, stored.check.lastAnswer) ||
        !ReadNumber(fields[4], INT64_MAX / 10, stored.check.lastAttempt) ||
        !ReadNumber(fields[5], INT64_MAX / 10, stored.check.failingSince) || !IsKnownFailure(fields[6]) ||
        fields[7].size() > MaxBanner || !IsPrintable(fields[7]))
        return false;
    stored.position = static_cast<int32_t>(position);
    stored.address = fields[2];
    stored.check.failure = fields[6];
    stored.check.banner = fields[7];
    return true;
}

void ReadText(std::string_view text, std::vector<StoredAddress>& stored) {
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // For a last line without a line end, npos + 1 would wrap to 0 and the loop would never
        // finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != Header) return;  // not a file of ours: it holds no address
            first = false;
            continue;
        }
        StoredAddress entry;
        if (ReadLine(line, entry)) stored.push_back(std::move(entry));
    }
}

std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

}  // namespace

std::string AddressPathFor(const std::string& listPath) {
    char resolved[PATH_MAX];
    // realpath fails when the list does not exist, for one; the path is then used as given.
    const std::string real = realpath(listPath.c_str(), resolved) != nullptr ? std::string(resolved) : listPath;
    return DirectoryPart(real) + AddressFileName;
}

ListingOutcome ReadAddressFile(const std::string& addressPath, std::vector<StoredAddress>& stored) {
    stored.clear();
    std::string text;
    switch (ReadRegularFile(addressPath, std::numeric_limits<std::size_t>::max() - 1, text)) {
    case WholeFileRead::Read: break;
    case WholeFileRead::CannotOpen: return errno == ENOENT ? ListingOutcome{} : ListingFailure("Cannot open", addressPath);
    case WholeFileRead::CannotRead: return ListingFailure("Cannot read", addressPath);
    case WholeFileRead::NotRegular: return {ListingStatus::Failed, "Cannot read " + addressPath + ": not a regular file"};
    case WholeFileRead::TooLarge: return {ListingStatus::Failed, "Cannot read " + addressPath + ": it is too large"};
    }
    ReadText(text, stored);
    return {};
}

// The first pass settles addresses whose entry still stands at its number, the second those that
// moved. With A, B, C stored at 1, 2, 3 and the list now B, C, no line fits its own number; B and
// C occur once on each side, so the result is {1, 2} and A is left out.
std::vector<int> MatchAddresses(const std::vector<ListingRecord>& records, const std::vector<StoredAddress>& stored) {
    std::vector<int> match(records.size(), -1);
    // The keys point into records and stored instead of copying the contents, so neither vector
    // may change while the maps are in use.
    std::unordered_map<std::string_view, int> inList, inStored;
    std::unordered_map<std::string_view, std::size_t> firstAt;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (inList[Contents(records[i])]++ == 0) firstAt[Contents(records[i])] = i;
    }
    for (const StoredAddress& entry : stored) ++inStored[Contents(entry.record)];

    std::vector<bool> placed(stored.size(), false);
    for (std::size_t j = 0; j < stored.size(); ++j) {
        const auto at = static_cast<std::size_t>(stored[j].position - 1);
        // Of two lines with the same number and contents the first wins.
        if (at < records.size() && records[at] == stored[j].record && match[at] < 0) {
            match[at] = static_cast<int>(j);
            placed[j] = true;
        }
    }
    for (std::size_t j = 0; j < stored.size(); ++j) {
        const std::string_view contents = Contents(stored[j].record);
        // Contents missing from the list count 0 and stay unmatched. inStored also counts lines
        // already placed, which keeps one twin's address from moving to the other.
        if (placed[j] || inStored[contents] != 1 || inList[contents] != 1) continue;
        const std::size_t at = firstAt[contents];
        if (match[at] < 0) match[at] = static_cast<int>(j);
    }
    return match;
}

ListingOutcome ReadListAddresses(const std::string& listPath, const std::vector<ListingRecord>& records,
                                 std::vector<StoredAddress>& perRecord) {
    perRecord.assign(records.size(), {});
    std::vector<StoredAddress> stored;
    const ListingOutcome outcome = ReadAddressFile(AddressPathFor(listPath), stored);
    if (!outcome.Ok()) return outcome;
    const std::vector<int> match = MatchAddresses(records, stored);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (match[i] < 0) continue;
        perRecord[i] = stored[static_cast<std::size_t>(match[i])];
        // The number the entry has now, not the stored one: RecordChecks looks there when a check
        // result comes back.
        perRecord[i].position = static_cast<int32_t>(i + 1);
    }
    return {};
}

std::string AddressFileText(const std::vector<StoredAddress>& stored) {
    std::string text(Header);
    text += "\r\n";
    for (const StoredAddress& entry : stored) {
        // Nothing is escaped: a tab or line end in the banner, or more than MaxBanner bytes, would
        // cost the entry its address at the next read.
        text += std::to_string(entry.position) + '\t' + ToHex(entry.record) + '\t' + entry.address + '\t' +
                std::to_string(entry.check.lastAnswer) + '\t' + std::to_string(entry.check.lastAttempt) + '\t' +
                std::to_string(entry.check.failingSince) + '\t' + entry.check.failure + '\t' + entry.check.banner +
                "\r\n";
    }
    return text;
}
