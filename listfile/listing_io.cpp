/*
 * Turns failed system calls into outcomes and derives the record count from the open file's
 * length.
 */
#include "listfile/listing_io.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>

ListingOutcome ListingFailure(const char* action, const std::string& path) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    return {ListingStatus::Failed, std::string(action) + " " + path + ": " + std::strerror(error), error};
}

ListingOutcome CountRecords(int fd, const std::string& path, int32_t& count) {
    struct stat st {};
    if (fstat(fd, &st) == -1) return ListingFailure("Cannot read the length of", path);
    // Division drops a partial record at the end: 250 bytes count as 2 records.
    const off_t records = st.st_size / static_cast<off_t>(ListingRecord::Size);
    if (records > std::numeric_limits<int32_t>::max())
        return {ListingStatus::Failed, "Cannot use " + path + ": it holds " + std::to_string(records) +
                                           " records, more than the " +
                                           std::to_string(std::numeric_limits<int32_t>::max()) + " that can be handled"};
    // Set on success only; a failed call leaves the caller's value.
    count = static_cast<int32_t>(records);
    return {};
}
