#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/listing_file.h"
#include "door/listing_io.h"

namespace {

// Records copied per read of the data file.
constexpr int32_t ChunkRecords = 256;

std::string WorkPathBeside(const std::string& data_path) {
    const std::size_t slash = data_path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : data_path.substr(0, slash + 1);
    return directory + ListingWorkFileName;
}

// Copies the records of data_fd whose BbsName is not name into work_fd.
ListingOutcome CopyKept(int data_fd, const std::string& data_path, int work_fd,
                        const std::string& work_path, std::string_view name,
                        ListingRemoval& removal) {
    std::vector<ListingRecord> chunk(ChunkRecords);
    std::vector<ListingRecord> kept;
    kept.reserve(ChunkRecords);
    for (int32_t first = 1;; first += ChunkRecords) {
        std::size_t got = 0;
        if (!ReadFully(data_fd, chunk.data(), chunk.size() * ListingRecord::Size, RecordOffset(first), got))
            return ListingFailure("Cannot read", data_path);
        const std::size_t whole = got / ListingRecord::Size;
        kept.clear();
        for (std::size_t i = 0; i < whole; ++i) {
            if (chunk[i].Get(ListingRecord::BbsName) == name)
                ++removal.Removed;
            else
                kept.push_back(chunk[i]);
        }
        if (!WriteFully(work_fd, kept.data(), kept.size() * ListingRecord::Size, RecordOffset(removal.Kept + 1)))
            return ListingFailure("Cannot write", work_path);
        removal.Kept += static_cast<int32_t>(kept.size());
        if (whole < chunk.size()) return {};
    }
}

}  // namespace

ListingOutcome ListingFile::RemoveByName(std::string_view name, ListingRemoval& removal) {
    DropReadAhead();
    removal = {};
    if (access_ == ListingAccess::ReadOnly) return RefuseReadOnly();
    ListingRecord wanted;
    wanted.Set(ListingRecord::BbsName, name);

    ListingOutcome outcome = LockExclusive();
    if (!outcome.Ok()) return outcome;
    const std::string work_path = WorkPathBeside(path_);
    struct stat data_stat {};
    if (fstat(fd_, &data_stat) == -1) {
        outcome = ListingFailure("Cannot read the mode of", path_);
        Unlock();
        return outcome;
    }
    // A work file left by an interrupted deletion is emptied here.
    const int work_fd = open(work_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (work_fd < 0) {
        outcome = ListingFailure("Cannot create", work_path);
        Unlock();
        return outcome;
    }
    outcome = CopyKept(fd_, path_, work_fd, work_path, wanted.Get(ListingRecord::BbsName), removal);
    // The new file gets the old one's permissions, so every node can still open it.
    if (outcome.Ok() && fchmod(work_fd, data_stat.st_mode & 07777) == -1)
        outcome = ListingFailure("Cannot set the mode of", work_path);
    // On disk before the rename: after a crash the path names either list, whole.
    if (outcome.Ok() && fsync(work_fd) == -1) outcome = ListingFailure("Cannot flush", work_path);
    if (close(work_fd) == -1 && outcome.Ok()) outcome = ListingFailure("Cannot close", work_path);
    if (outcome.Ok() && rename(work_path.c_str(), path_.c_str()) == -1)
        outcome = ListingFailure("Cannot replace", path_);
    if (!outcome.Ok()) {
        (void)unlink(work_path.c_str());  // a leftover would be emptied next time anyway
        Unlock();
        removal = {};
        return outcome;
    }
    // Closing the old file releases the lock; nodes waiting on it find the
    // path renamed and move to the new file.
    Close();
    return OpenDescriptor();
}
