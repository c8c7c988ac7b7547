#include "listfile/address_book.h"
#include "listfile/file_replace.h"
#include "listfile/listing_file.h"
#include "listfile/listing_io.h"

namespace {

// Records copied per read of the data file.
constexpr int32_t ChunkRecords = 256;

// Copies the records of dataFd whose BbsName is not name into workFd.
ListingOutcome CopyKept(int dataFd, const std::string& dataPath, int workFd,
                        const std::string& workPath, std::string_view name,
                        ListingRemoval& removal) {
    std::vector<ListingRecord> chunk(ChunkRecords);
    std::vector<ListingRecord> kept;
    kept.reserve(ChunkRecords);
    const std::size_t chunkBytes = chunk.size() * ListingRecord::Size;
    for (off_t offset = 0;; offset += static_cast<off_t>(chunkBytes)) {
        std::size_t got = 0;
        if (!ReadFully(dataFd, chunk.data(), chunkBytes, offset, got)) return ListingFailure("Cannot read", dataPath);
        const std::size_t whole = got / ListingRecord::Size;
        kept.clear();
        for (std::size_t i = 0; i < whole; ++i) {
            if (chunk[i].Get(ListingRecord::BbsName) == name)
                ++removal.Removed;
            else
                kept.push_back(chunk[i]);
        }
        const off_t keptBytes = static_cast<off_t>(removal.Kept) * static_cast<off_t>(ListingRecord::Size);
        if (!WriteFully(workFd, kept.data(), kept.size() * ListingRecord::Size, keptBytes))
            return ListingFailure("Cannot write", workPath);
        removal.Kept += static_cast<int32_t>(kept.size());
        if (whole < chunk.size()) return {};
    }
}

// The book of the list after the removal: the kept entries, in order, with their addresses.
AddressBook KeptAddresses(const AddressBook& before, std::string_view name) {
    AddressBook after;
    after.fileExists = before.fileExists;
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        if (before.records[i].Get(ListingRecord::BbsName) == name) continue;
        after.records.push_back(before.records[i]);
        after.perRecord.push_back(before.perRecord[i]);
    }
    return after;
}

}  // namespace

ListingOutcome ListingFile::RemoveByName(std::string_view name, ListingRemoval& removal) {
    DropReadAhead();
    removal = {};
    if (!writable_) return RefuseReadOnly();
    ListingRecord wanted;
    wanted.Set(ListingRecord::BbsName, name);

    const ListingOutcome outcome = UnderLock([&](int fd) {
        removal = {};
        int32_t count = 0;  // a list too long to count is refused before anything is written
        ListingOutcome copied = CountRecords(fd, path_, count);
        AddressBook book;
        if (copied.Ok()) copied = LoadAddresses(fd, book);
        if (!copied.Ok()) return copied;
        const FileFill copyKept = [&](int workFd, const std::string& workPath) {
            copied = CopyKept(fd, path_, workFd, workPath, wanted.Get(ListingRecord::BbsName), removal);
            return copied.error;
        };
        // The descriptor opened under the lock serves an in-place rewrite:
        // opening and closing another one would drop the lock.
        const std::string error = ReplaceFile(path_, copyKept, {fd});
        if (!error.empty()) return copied.Ok() ? ListingOutcome{ListingStatus::Failed, error} : copied;
        // Then the addresses, still under the lock.
        ListingOutcome saved = SaveAddresses(fd, KeptAddresses(book, wanted.Get(ListingRecord::BbsName)));
        if (!saved.Ok()) saved.error = "Deleted, but " + saved.error;
        return saved;
    });
    if (!outcome.Ok()) {
        removal = {};
        return outcome;
    }
    // The lock ended with the old file; nodes waiting on it find the path
    // renamed and move to the new file, as this one does now.
    Close();
    return OpenDescriptor();
}
