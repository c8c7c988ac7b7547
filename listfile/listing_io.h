#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "listfile/listing_file.h"
#include "listfile/whole_file_io.h"

// Descriptor-level helpers shared by the list-file operations.

// Failed, with "<action> <path>: <system error text>" for the current errno.
ListingOutcome ListingFailure(const char* action, const std::string& path);

// Whole records in the open file.
ListingOutcome CountRecords(int fd, const std::string& path, int32_t& count);

// Under the lock: where the entry read as record n (asRead) stands now,
// which is n or before it (deletions close up the list); Changed when no
// record holds asRead any more.
ListingOutcome FindAsRead(int fd, const std::string& path, int32_t n, const ListingRecord& asRead, int32_t& found);

inline off_t RecordOffset(int32_t n) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(ListingRecord::Size);
}
