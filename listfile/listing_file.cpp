#include "listfile/listing_file.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "listfile/address_book.h"
#include "listfile/listing_io.h"

namespace {

// How often a handle that lost its file to another host's replacement opens
// the path again before it gives up, pausing 10 ms, 20 ms, ... (2.5 s in
// all) for the other host's rename to reach this one.
constexpr int StaleAttempts = 9;

void PauseBeforeRetry(int attempt) {
    const long ms = 10L << std::min(attempt, 7);
    struct timespec pause {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
    }
}

// The file is gone from under this descriptor or name for now: another host
// renamed a new list over it (a network client may say either).
bool Stale(int error) { return error == ESTALE || error == ENOENT; }

struct Opened {
    int fd = -1;
    bool writable = false;
    struct stat st {};
};

// O_NONBLOCK: a FIFO in the list's place is refused below instead of
// waiting for a writer; reads and writes of a regular file ignore it.
ListingOutcome OpenPath(const std::string& path, ListingAccess access, int createFlag, Opened& opened) {
    int fd = -1;
    if (access == ListingAccess::ReadWrite) fd = open(path.c_str(), O_RDWR | createFlag | O_NONBLOCK | O_CLOEXEC, 0666);
    opened.writable = fd >= 0;
    if (fd < 0 && (access == ListingAccess::ReadOnly || errno == EACCES || errno == EPERM || errno == EROFS))
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ListingFailure("Cannot open", path);
    if (fstat(fd, &opened.st) == -1) {
        ListingOutcome failure = ListingFailure("Cannot open", path);
        (void)close(fd);
        return failure;
    }
    if (!S_ISREG(opened.st.st_mode)) {
        (void)close(fd);
        return {ListingStatus::Failed, "Cannot open " + path + ": not a regular file"};
    }
    opened.fd = fd;
    return {};
}

}  // namespace

ListingFile::~ListingFile() { Close(); }

ListingOutcome ListingFile::Open(const std::string& path, ListingAccess access) {
    Close();
    path_ = path;
    access_ = access;
    return OpenDescriptor();
}

void ListingFile::Close() {
    DropReadAhead();
    CloseDescriptors();
}

void ListingFile::CloseDescriptors() {
    // Nothing is buffered here, so a failing close loses no data.
    if (locked_ >= 0) (void)close(locked_);
    locked_ = -1;
    if (fd_ >= 0) (void)close(fd_);
    fd_ = -1;
}

ListingOutcome ListingFile::OpenDescriptor() {
    Opened opened;
    ListingOutcome outcome = OpenPath(path_, access_, O_CREAT, opened);
    if (!outcome.Ok()) return outcome;
    Adopt(opened.fd, opened.writable, opened.st.st_dev, opened.st.st_ino);
    return {};
}

void ListingFile::Adopt(int fd, bool writable, dev_t device, ino_t inode) {
    fd_ = fd;
    writable_ = writable;
    device_ = device;
    inode_ = inode;
}

// Switches to the file the path names now, after the open one was replaced.
// A missing path is not created: it is another host's rename still on its way.
ListingOutcome ListingFile::Reopen() {
    Opened opened;
    ListingOutcome outcome = OpenPath(path_, access_, 0, opened);
    if (!outcome.Ok()) return outcome;
    CloseDescriptors();
    Adopt(opened.fd, opened.writable, opened.st.st_dev, opened.st.st_ino);
    return {};
}

// Another process's RemoveByName renames a new file over the path; the old
// descriptor then still reads the old list, so switch to what the path names.
ListingOutcome ListingFile::FollowReplacement() {
    if (fd_ < 0) return {ListingStatus::Failed, "The list file " + path_ + " is not open"};
    for (int attempt = 0;; ++attempt) {
        struct stat st {};
        ListingOutcome outcome;
        if (stat(path_.c_str(), &st) != 0)
            outcome = ListingFailure("Cannot open", path_);
        else if (st.st_dev == device_ && st.st_ino == inode_)
            return {};
        else
            outcome = Reopen();
        if (outcome.Ok() || !Stale(outcome.errorNumber) || attempt + 1 == StaleAttempts) return outcome;
        PauseBeforeRetry(attempt);
    }
}

// After ESTALE or ENOENT: a pause for the other host's rename to arrive, then the path
// opened again. Failed only for a failure other than a stale one, which the
// caller's next attempt would meet anyway.
ListingOutcome ListingFile::RecoverFromStale(int attempt) {
    PauseBeforeRetry(attempt);
    const ListingOutcome reopened = Reopen();
    return reopened.Ok() || Stale(reopened.errorNumber) ? ListingOutcome{} : reopened;
}

// A read outside the lock; a descriptor left stale by another host's
// replacement is replaced by the file the path names now.
ListingOutcome ListingFile::ReadAt(int32_t first, std::size_t bytes, void* into, std::size_t& got) {
    for (int attempt = 0;; ++attempt) {
        ListingOutcome outcome = FollowReplacement();
        if (!outcome.Ok()) return outcome;
        if (ReadFully(fd_, into, bytes, RecordOffset(first), got)) return {};
        outcome = ListingFailure("Cannot read", path_);
        if (!Stale(outcome.errorNumber) || attempt + 1 == StaleAttempts) return outcome;
        outcome = RecoverFromStale(attempt);
        if (!outcome.Ok()) return outcome;
    }
}

// Runs step on the current list under the lock. A step that lost the file
// to another host's replacement (ESTALE, ENOENT) runs again on the new file: the
// step decides afresh from what it reads, so nothing is done twice.
ListingOutcome ListingFile::UnderLock(const LockedStep& step) {
    for (int attempt = 0;; ++attempt) {
        ListingOutcome outcome = LockExclusive();
        if (!outcome.Ok()) return outcome;
        outcome = step(locked_);
        const ListingOutcome unlocked = Unlock();
        if (outcome.Ok()) return unlocked;
        if (!Stale(outcome.errorNumber) || attempt + 1 == StaleAttempts) return outcome;
        outcome = RecoverFromStale(attempt);
        if (!outcome.Ok()) return outcome;
    }
}

// The lock is taken on the long-lived descriptor; the path is then opened
// afresh. The same file under both: this is the current list, and the fresh
// descriptor reads what its open found (close-to-open). Another file: the
// locked one was replaced meanwhile, so lock the new one. A failing open is
// never taken for "current".
ListingOutcome ListingFile::LockExclusive() {
    for (int attempt = 0;; ++attempt) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int locked = 0;
        while ((locked = fcntl(fd_, F_SETLKW, &lock)) == -1 && errno == EINTR) {
        }
        ListingOutcome outcome = locked == -1 ? ListingFailure("Cannot lock", path_) : ListingOutcome{};
        Opened fresh;
        if (outcome.Ok()) outcome = OpenPath(path_, access_, 0, fresh);
        if (outcome.Ok() && fresh.st.st_dev == device_ && fresh.st.st_ino == inode_) {
            locked_ = fresh.fd;
            if (!fresh.writable) {
                (void)Unlock();
                return RefuseReadOnly();
            }
            // Advice only: a file system that keeps no cache has nothing to drop.
            (void)posix_fadvise(locked_, 0, 0, POSIX_FADV_DONTNEED);
            return {};
        }
        if (outcome.Ok()) {  // replaced while this process waited; closing drops the old lock
            CloseDescriptors();
            Adopt(fresh.fd, fresh.writable, fresh.st.st_dev, fresh.st.st_ino);
            continue;
        }
        if (locked == 0) {
            lock.l_type = F_UNLCK;
            (void)fcntl(fd_, F_SETLK, &lock);  // can fail only for a bad descriptor
        }
        if (!Stale(outcome.errorNumber) || attempt + 1 == StaleAttempts) return outcome;
        outcome = RecoverFromStale(attempt);
        if (!outcome.Ok()) return outcome;
    }
}

// Closing the descriptor opened after the lock ends the lock, after the
// close has flushed what was written through it to the file's server: the
// next host to take the lock finds it there.
ListingOutcome ListingFile::Unlock() {
    const int fd = locked_;
    locked_ = -1;
    if (close(fd) == -1) return ListingFailure("Cannot write", path_);
    return {};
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
    for (int attempt = 0;; ++attempt) {
        ListingOutcome outcome = FollowReplacement();
        if (!outcome.Ok()) return outcome;
        outcome = CountRecords(fd_, path_, count);
        if (!Stale(outcome.errorNumber) || attempt + 1 == StaleAttempts) return outcome;
        outcome = RecoverFromStale(attempt);
        if (!outcome.Ok()) return outcome;
    }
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
    if (wanted <= 0) return FollowReplacement();
    records.resize(static_cast<std::size_t>(wanted));
    std::size_t got = 0;
    const ListingOutcome outcome = ReadAt(first, records.size() * ListingRecord::Size, records.data(), got);
    records.resize(outcome.Ok() ? got / ListingRecord::Size : 0);
    return outcome;
}

namespace {

// Writes n records at count + 1 through fd, under the lock.
ListingOutcome AppendAt(int fd, const std::string& path, const ListingRecord* records, std::size_t n, int32_t count) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - count))
        return {ListingStatus::Failed, "Cannot add to " + path + ": it holds as many records as can be handled"};
    if (n == 0 || WriteFully(fd, records, n * ListingRecord::Size, RecordOffset(count + 1))) return {};
    ListingOutcome failure = ListingFailure("Cannot add to", path);
    // Cut back to whole records. Should that fail too, the partial record
    // left behind is not counted and is written over by the next append.
    if (ftruncate(fd, RecordOffset(count + 1)) != 0)
        failure.error += " (a part of the record stays at the end until the next addition)";
    return failure;
}

}  // namespace

ListingOutcome ListingFile::Append(const ListingRecord& record, int32_t& number, const std::string& address) {
    DropReadAhead();
    number = 0;
    if (!writable_) return RefuseReadOnly();
    return UnderLock([&](int fd) {
        int32_t count = 0;
        ListingOutcome outcome = CountRecords(fd, path_, count);
        if (outcome.Ok()) outcome = AppendAt(fd, path_, &record, 1, count);
        if (!outcome.Ok()) return outcome;
        number = count + 1;
        return address.empty() ? outcome : StoreNewAddress(fd, number, record, address);
    });
}

ListingOutcome ListingFile::ReadWholeList(int fd, std::vector<ListingRecord>& records) {
    int32_t count = 0;
    ListingOutcome outcome = CountRecords(fd, path_, count);
    if (!outcome.Ok()) return outcome;
    records.resize(static_cast<std::size_t>(count));
    std::size_t got = 0;
    if (!ReadFully(fd, records.data(), records.size() * ListingRecord::Size, 0, got))
        return ListingFailure("Cannot read", path_);
    records.resize(got / ListingRecord::Size);
    return {};
}

ListingOutcome ListingFile::AppendChosen(const ListingChoice& choose, int32_t& first, int32_t& added) {
    DropReadAhead();
    first = added = 0;
    if (!writable_) return RefuseReadOnly();
    return UnderLock([&](int fd) {
        AddressBook book;
        ListingOutcome outcome = ReadWholeList(fd, book.records);
        if (!outcome.Ok()) return outcome;
        const auto count = static_cast<int32_t>(book.records.size());
        outcome = ReadListAddresses(path_, book.records, book.perRecord);
        if (!outcome.Ok()) return outcome;
        const std::vector<StoredAddress> chosen = choose(book.records, book.perRecord);
        std::vector<ListingRecord> records;
        bool anyAddress = false;
        for (const StoredAddress& entry : chosen) {
            records.push_back(entry.record);
            anyAddress = anyAddress || !entry.address.empty();
        }
        outcome = AppendAt(fd, path_, records.data(), records.size(), count);
        if (!outcome.Ok()) return outcome;
        first = count + 1;
        added = static_cast<int32_t>(records.size());
        if (!anyAddress) return outcome;
        struct stat st {};
        book.fileExists = stat(AddressPathFor(path_).c_str(), &st) == 0;
        book.records.insert(book.records.end(), records.begin(), records.end());
        book.perRecord.insert(book.perRecord.end(), chosen.begin(), chosen.end());
        outcome = SaveAddresses(fd, book);
        if (!outcome.Ok()) outcome.error = "Added, but " + outcome.error;
        return outcome;
    });
}

namespace {

// Records compared per read while looking for a moved entry.
constexpr int32_t SearchChunkRecords = 512;

}  // namespace

// Entries only ever move towards the start (a deletion closes up the list),
// so the entry read as record n now stands at n or before it: the nearest
// record holding what was read.
ListingOutcome FindAsRead(int fd, const std::string& path, int32_t n, const ListingRecord& asRead, int32_t& found) {
    found = 0;
    int32_t count = 0;
    ListingOutcome outcome = CountRecords(fd, path, count);
    if (!outcome.Ok()) return outcome;
    std::vector<ListingRecord> chunk(SearchChunkRecords);
    for (int32_t last = std::min(n, count); last >= 1; last -= SearchChunkRecords) {
        const int32_t first = std::max(1, last - SearchChunkRecords + 1);
        std::size_t got = 0;
        if (!ReadFully(fd, chunk.data(), static_cast<std::size_t>(last - first + 1) * ListingRecord::Size,
                       RecordOffset(first), got))
            return ListingFailure("Cannot read", path);
        for (std::size_t i = got / ListingRecord::Size; i-- > 0;) {
            if (chunk[i] == asRead) {
                found = first + static_cast<int32_t>(i);
                return {};
            }
        }
    }
    return {ListingStatus::Changed, {}};
}

ListingOutcome ListingFile::Rewrite(int32_t& n, const ListingRecord& asRead, const ListingRecord& changed) {
    DropReadAhead();
    if (!writable_) return RefuseReadOnly();
    if (n < 1) return {ListingStatus::NoRecord, {}};
    return UnderLock([&](int fd) {
        int32_t found = 0;
        ListingOutcome outcome = FindAsRead(fd, path_, n, asRead, found);
        if (!outcome.Ok()) return outcome;
        // The address is read before the entry changes and stored after.
        AddressBook book;
        if (!(changed == asRead)) outcome = LoadAddresses(fd, book);
        if (!outcome.Ok()) return outcome;
        if (!WriteFully(fd, changed.bytes, ListingRecord::Size, RecordOffset(found)))
            return ListingFailure("Cannot write", path_);
        n = found;
        const auto at = static_cast<std::size_t>(found - 1);
        if (at >= book.perRecord.size() || book.perRecord[at].address.empty()) return outcome;
        book.records[at] = changed;
        return SaveAddresses(fd, book);
    });
}
