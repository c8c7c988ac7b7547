#pragma once
#include <string>

#include "listfile/listing_record.h"

// The listing door's own state, kept for the whole call.
extern bool IsSysop;             // decided once after start-up
extern std::string CallerName;   // copy of the caller's UserName, for ownership
extern std::string MenuChoice;   // last answer at the main menu
extern int ListedLines;          // listed rows since the last pause of the full list
extern int KeptCount;            // records a deletion has written to its work file
extern ListingRecord RecordBuffer;  // the one entry held in memory
