#pragma once
#include <string>
#include <vector>

#include "door/shared_list.h"
#include "listfile/listing_addresses.h"
#include "listfile/listing_file.h"
#include "listfile/listing_record.h"

// Adding a shared list's boards to the list file, as one append under the
// list's lock (the lock a caller's add takes), so that entries other nodes
// add meanwhile are seen and no entry is added twice. An entry is the same
// board as another when both have the same 25-character name and the same
// internet address, or, when neither has an address, the same 12-character
// phone number. The address and the check results come along.

struct ImportCounts {
    int added = 0;
    int alreadyListed = 0;  // the list held the same board
    int repeated = 0;       // the file held it twice
    int unnamed = 0;        // no name to list it under
    int notInternet = 0;    // dialing-directory entries for a modem, a serial line or a shell
    int badAddress = 0;     // with an address that is none
};

// The record an entry becomes, with its address: fields cut to their
// widths, EnteredBy the entry's own or else sysop.
StoredAddress RecordOf(const SharedEntry& entry, const std::string& sysop);

// On failure counts.added tells whether the records were written all the
// same (the address file then failed: "Added, but ...").
ListingOutcome ImportEntries(ListingFile& list, const std::vector<SharedEntry>& entries, const std::string& sysop,
                             ImportCounts& counts);

// "added 3 boards, skipped 2 (1 already in the list, 1 repeated in the file)".
std::string ImportSummary(const ImportCounts& counts);
