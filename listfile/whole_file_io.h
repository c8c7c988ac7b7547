#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// The one way the programs read or write a whole buffer at a file position:
// short transfers and EINTR are retried, any other failure leaves errno set.

// Reads up to size bytes at offset; got receives how many arrived before the
// end of the file.
bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset, std::size_t& got);
// Writes all size bytes at offset.
bool WriteFully(int fd, const void* buffer, std::size_t size, off_t offset);
// Writes all of bytes to a stream (a terminal, a pipe, a socket, a file
// opened for appending). A socket whose peer is gone fails with EPIPE
// instead of raising SIGPIPE; a write that takes nothing fails with ENOSPC.
bool WriteAll(int fd, std::string_view bytes);

// How a read of a whole file ended.
enum class WholeFileRead { Read, CannotOpen, CannotRead, NotRegular, TooLarge };
// Reads all of the regular file at path, of at most limit bytes, into bytes.
// It is opened without blocking, so a FIFO or a device named by mistake
// never holds the program up; a file that grows past limit while it is read
// is caught too. Only the room the file needs is taken. On CannotOpen and
// CannotRead errno says why (ENOENT for a missing file); bytes is empty unless the file was Read.
WholeFileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes);
