#include "listfile/listing_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "listfile/listing_io.h"

ListingFile::~ListingFile() { Close(); }

ListingOutcome ListingFile::Open(const std::string& path, ListingAccess access) {
    Close();
    path_ = path;
    access_ = access;
    return OpenDescriptor();
}

void ListingFile::Close() {
    DropReadAhead();
    if (fd_ < 0) return;
    // Nothing is buffered here, so a failing close loses no data.
    (void)close(fd_);
    fd_ = -1;
}

// O_NONBLOCK: a FIFO in the list's place is refused below instead of
// waiting for a writer; reads and writes of a regular file ignore it.
ListingOutcome ListingFile::OpenDescriptor() {
    int fd = -1;
    if (access_ == ListingAccess::ReadWrite) fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    writable_ = fd >= 0;
    if (fd < 0 && (access_ == ListingAccess::ReadOnly || errno == EACCES || errno == EPERM || errno == EROFS))
        fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ListingFailure("Cannot open", path_);
    struct stat st {};
    if (fstat(fd, &st) == -1) {
        ListingOutcome failure = ListingFailure("Cannot open", path_);
        (void)close(fd);
        return failure;
    }
    if (!S_ISREG(st.st_mode)) {
        (void)close(fd);
        return {ListingStatus::Failed, "Cannot open " + path_ + ": not a regular file"};
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return {};
}

// Another process's RemoveByName renames a new file over the path; the old
// descriptor then still reads the old list, so switch to what the path names.
ListingOutcome ListingFile::FollowReplacement() {
    if (fd_ < 0) return {ListingStatus::Failed, "The list file " + path_ + " is not open"};
    struct stat st {};
    if (stat(path_.c_str(), &st) == -1) return {};  // removed by hand: keep what is open
    if (st.st_dev == device_ && st.st_ino == inode_) return {};
    Close();
    return OpenDescriptor();
}

ListingOutcome ListingFile::LockExclusive() {
    for (;;) {
        ListingOutcome outcome = FollowReplacement();
        if (!outcome.Ok()) return outcome;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (fcntl(fd_, F_SETLKW, &lock) == -1) {
            if (errno != EINTR) return ListingFailure("Cannot lock", path_);
        }
        // While this process waited, the holder may have replaced the file.
        struct stat st {};
        if (stat(path_.c_str(), &st) == -1 || (st.st_dev == device_ && st.st_ino == inode_)) return {};
        Unlock();
    }
}

void ListingFile::Unlock() {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    // Can fail only for a bad descriptor; closing it would drop the lock anyway.
    (void)fcntl(fd_, F_SETLK, &lock);
}

ListingOutcome ListingFile::RefuseReadOnly() const {
    return {ListingStatus::Failed, "Cannot write " + path_ + ": it is open for reading only"};
}

void ListingFile::DropReadAhead() {
    ahead_.clear();
    aheadFirst_ = 0;
    lastRead_ = 0;
}

ListingOutcome ListingFile::Count(int32_t& count) {
    count = 0;
    ListingOutcome outcome = FollowReplacement();
    if (!outcome.Ok()) return outcome;
    return CountRecords(fd_, path_, count);
}

ListingOutcome ListingFile::Read(int32_t n, ListingRecord& record) {
    if (n < 1) return {ListingStatus::NoRecord, {}};
    const bool nextInBlock =
        n == lastRead_ + 1 && n >= aheadFirst_ && n - aheadFirst_ < static_cast<int32_t>(ahead_.size());
    if (!nextInBlock) {
        const ListingOutcome outcome = ReadRange(n, ReadAheadRecords, ahead_);
        if (!outcome.Ok() || ahead_.empty()) {
            DropReadAhead();
            return outcome.Ok() ? ListingOutcome{ListingStatus::NoRecord, {}} : outcome;
        }
        aheadFirst_ = n;
    }
    record = ahead_[static_cast<size_t>(n - aheadFirst_)];
    lastRead_ = n;
    return {};
}

ListingOutcome ListingFile::ReadRange(int32_t first, int32_t wanted, std::vector<ListingRecord>& records) {
    records.clear();
    if (first < 1) return {ListingStatus::NoRecord, {}};
    ListingOutcome outcome = FollowReplacement();
    if (!outcome.Ok() || wanted <= 0) return outcome;
    records.resize(static_cast<std::size_t>(wanted));
    std::size_t got = 0;
    if (!ReadFully(fd_, records.data(), records.size() * ListingRecord::Size, RecordOffset(first), got)) {
        records.clear();
        return ListingFailure("Cannot read", path_);
    }
    records.resize(got / ListingRecord::Size);
    return {};
}

ListingOutcome ListingFile::Append(const ListingRecord& record, int32_t& number) {
    DropReadAhead();
    number = 0;
    if (!writable_) return RefuseReadOnly();
    ListingOutcome outcome = LockExclusive();
    if (!outcome.Ok()) return outcome;
    int32_t count = 0;
    outcome = CountRecords(fd_, path_, count);
    if (outcome.Ok() && count == std::numeric_limits<int32_t>::max())
        outcome = {ListingStatus::Failed, "Cannot add to " + path_ + ": it holds as many records as can be handled"};
    if (outcome.Ok()) {
        if (WriteFully(fd_, record.bytes, ListingRecord::Size, RecordOffset(count + 1))) {
            number = count + 1;
        } else {
            outcome = ListingFailure("Cannot add to", path_);
            // Cut back to whole records. Should that fail too, the partial record
            // left behind is not counted and is written over by the next append.
            (void)ftruncate(fd_, RecordOffset(count + 1));
        }
    }
    Unlock();
    return outcome;
}

namespace {

// Records compared per read while looking for a moved entry.
constexpr int32_t SearchChunkRecords = 512;

}  // namespace

// Entries only ever move towards the start (a deletion closes up the list),
// so the entry read as record n now stands at n or before it: the nearest
// record holding what was read. found is 0 when there is none. Called under
// the lock.
ListingOutcome ListingFile::FindAsRead(int32_t n, const ListingRecord& asRead, int32_t& found) {
    found = 0;
    int32_t count = 0;
    ListingOutcome outcome = CountRecords(fd_, path_, count);
    if (!outcome.Ok()) return outcome;
    std::vector<ListingRecord> chunk(SearchChunkRecords);
    for (int32_t last = std::min(n, count); last >= 1; last -= SearchChunkRecords) {
        const int32_t first = std::max(1, last - SearchChunkRecords + 1);
        std::size_t got = 0;
        if (!ReadFully(fd_, chunk.data(), static_cast<std::size_t>(last - first + 1) * ListingRecord::Size,
                       RecordOffset(first), got))
            return ListingFailure("Cannot read", path_);
        for (std::size_t i = got / ListingRecord::Size; i-- > 0;) {
            if (chunk[i] == asRead) {
                found = first + static_cast<int32_t>(i);
                return {};
            }
        }
    }
    return {};
}

ListingOutcome ListingFile::Rewrite(int32_t& n, const ListingRecord& asRead, const ListingRecord& changed) {
    DropReadAhead();
    if (!writable_) return RefuseReadOnly();
    if (n < 1) return {ListingStatus::NoRecord, {}};
    ListingOutcome outcome = LockExclusive();
    if (!outcome.Ok()) return outcome;
    int32_t found = 0;
    outcome = FindAsRead(n, asRead, found);
    if (outcome.Ok() && found == 0) outcome = {ListingStatus::Changed, {}};
    if (outcome.Ok() && !WriteFully(fd_, changed.bytes, ListingRecord::Size, RecordOffset(found)))
        outcome = ListingFailure("Cannot write", path_);
    if (outcome.Ok()) n = found;
    Unlock();
    return outcome;
}
