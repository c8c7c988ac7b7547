#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "door/listing_file.h"

// Descriptor-level helpers shared by the list-file operations.

// Failed, with "<action> <path>: <system error text>" for the current errno.
ListingOutcome ListingFailure(const char* action, const std::string& path);

// Reads up to size bytes at offset, retrying short reads and EINTR; got
// receives how many arrived before the end of the file.
bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset, std::size_t& got);
// Writes all size bytes at offset, retrying short writes and EINTR.
bool WriteFully(int fd, const void* buffer, std::size_t size, off_t offset);

// Whole records in the open file.
ListingOutcome CountRecords(int fd, const std::string& path, int32_t& count);

inline off_t RecordOffset(int32_t n) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(ListingRecord::Size);
}
