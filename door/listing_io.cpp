/*
 * Wraps positioned reads and writes, record counting and error texts for the list-file code. Both
 * transfer loops pass explicit offsets, so the descriptor's own position is neither used nor
 * moved. A false result leaves the cause in errno, which ListingFailure turns into text, so it has
 * to be called before another system call can overwrite it.
 */
#include "door/listing_io.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

ListingOutcome ListingFailure(const char* action, const std::string& path) {
    return {ListingStatus::Failed, std::string(action) + " " + path + ": " + std::strerror(errno)};
}

bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset, std::size_t& got) {
    got = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (got < size) {
        const ssize_t n = pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The end of the file is not an error: true comes back with got below size, so callers
        // must compare the two.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ListingOutcome CountRecords(int fd, const std::string& path, int32_t& count) {
    struct stat st {};
    if (fstat(fd, &st) == -1) return ListingFailure("Cannot read the length of", path);
    // Integer division drops a partial record at the end: 250 bytes give 250 / 104 = 2.
    const off_t records = st.st_size / static_cast<off_t>(ListingRecord::Size);
    if (records > std::numeric_limits<int32_t>::max())
        return {ListingStatus::Failed, "Cannot use " + path + ": it holds " + std::to_string(records) +
                                           " records, more than the " +
                                           std::to_string(std::numeric_limits<int32_t>::max()) + " that can be handled"};
    count = static_cast<int32_t>(records);
    return {};
}
