#pragma once
#include <string>
#include <vector>

#include "door/shared_list.h"
#include "listfile/listing_file.h"
#include "listfile/listing_record.h"

// Adding a shared list's boards to the list file, as one append under the
// list's lock (the lock a caller's add takes), so that entries other nodes
// add meanwhile are seen and no entry is added twice. An entry is the same
// board as another when both have the same 25-character name and the same
// 12-character phone number.

struct ImportCounts {
    int added = 0;
    int alreadyListed = 0;  // the list held the same board
    int repeated = 0;       // the file held it twice
    int unnamed = 0;        // no name to list it under
    int notInternet = 0;    // dialing-directory entries for a modem, a serial line or a shell
};

// The record an entry becomes: fields cut to their widths, EnteredBy the
// entry's own or else sysop.
ListingRecord RecordOf(const SharedEntry& entry, const std::string& sysop);

ListingOutcome ImportEntries(ListingFile& list, const std::vector<SharedEntry>& entries, const std::string& sysop,
                             ImportCounts& counts);

// "added 3 boards, skipped 2 (1 already in the list, 1 repeated in the file)".
std::string ImportSummary(const ImportCounts& counts);
