#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "listfile/listing_file.h"
#include "listfile/listing_record.h"

// The address file "tarvell.adr": each entry of the list may have one
// internet address (listfile/board_address.h) with the results of the last
// check, kept beside the list file (beside the file a link to the list
// leads to), so that the list keeps its 104-byte records for every program
// that reads it.
//
// A stored address names its entry by the entry's whole 104-byte contents
// and its record number when the address was stored, and is matched to the
// list on every read (MatchAddresses): it belongs to the record at that
// number when that record holds those contents, otherwise to the one record
// holding them, when no other record of the list and no other stored address
// has the same contents. An entry changed, removed or moved by a program that
// does not know this file therefore shows no address, never another's; a
// deletion that drops one of two identical entries keeps only the address
// that still stands at its own record number.
//
// The file is text, CR LF line ends: a first line "TARVELL-ADR 1", then one
// line per address of eight fields separated by tabs: record number, the
// record as 208 hexadecimal digits, the address, the times (seconds since
// 1970, 0 for never) of the last answer, of the last attempt and of the first
// failed attempt since the last answer, the failure of the last attempt and
// the first line of the board's banner. A line that is not all of that is
// ignored, and dropped by the next rewrite.
//
// Only ListingFile writes the file, under the list's lock and with its
// replacement (listfile/file_replace.h), giving it the list's owner, group
// and mode; every rewrite also drops the addresses no entry matches any
// more. Readers need no lock: the file is replaced whole, and a change
// between reading the list and reading this file only leaves an address
// unmatched.

inline constexpr const char* AddressFileName = "tarvell.adr";

// What the last check of an address found.
struct AddressCheck {
    int64_t lastAnswer = 0;    // seconds since 1970; 0: never answered
    int64_t lastAttempt = 0;   // 0: never checked
    int64_t failingSince = 0;  // the first failed attempt since the last answer; 0 while it answers
    std::string failure;       // the last attempt's: "" when it answered, else as CheckFailure says
    std::string banner;        // first printable line of the answer, at most 60 characters

    bool operator==(const AddressCheck&) const = default;
};

// The failures a check records.
namespace CheckFailure {
inline constexpr const char* NoSuchHost = "no such host";
inline constexpr const char* Refused = "refused";
inline constexpr const char* TimedOut = "timed out";
inline constexpr const char* Closed = "closed";
// In a local network, and the last check was without --private: it was not
// dialled, which changes none of the times.
inline constexpr const char* NotContacted = "not contacted";
}  // namespace CheckFailure

// One line of the file.
struct StoredAddress {
    int32_t position = 0;  // the record number the entry had when this was stored
    ListingRecord record;  // the entry's contents then
    std::string address;   // in the form AddressText gives
    AddressCheck check;
};

// The address file beside the list file listPath.
std::string AddressPathFor(const std::string& listPath);

// Every well-formed line of the file at addressPath, in file order; a missing
// file holds none.
ListingOutcome ReadAddressFile(const std::string& addressPath, std::vector<StoredAddress>& stored);

// For each record of the list (records[0] is record 1), the index in stored
// of its address, -1 for none, by the rule above.
std::vector<int> MatchAddresses(const std::vector<ListingRecord>& records, const std::vector<StoredAddress>& stored);

// What a reader of the list needs: for the whole list read as records, each
// record's address and check ("" and no check for an entry without one).
// Reads the address file beside listPath and matches it.
ListingOutcome ReadListAddresses(const std::string& listPath, const std::vector<ListingRecord>& records,
                                 std::vector<StoredAddress>& perRecord);

// The file's text for stored, in that order.
std::string AddressFileText(const std::vector<StoredAddress>& stored);
