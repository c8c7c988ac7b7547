#pragma once
#include <sys/types.h>

#include <cstddef>

// The one way the programs read or write a whole buffer at a file position:
// short transfers and EINTR are retried, any other failure leaves errno set.

// Reads up to size bytes at offset; got receives how many arrived before the
// end of the file.
bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset, std::size_t& got);
// Writes all size bytes at offset.
bool WriteFully(int fd, const void* buffer, std::size_t size, off_t offset);
