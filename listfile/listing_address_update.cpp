/*
 * Stores addresses for new and existing entries of the list, and the results of checks, in the
 * address file beside it. LoadAddresses builds an AddressBook, a change edits its slots, and
 * SaveAddresses writes the whole file anew, all while the caller holds the list's lock. In a
 * loaded book records[i] and perRecord[i] both belong to record i + 1. While there is no address
 * file the book comes back empty, so whoever fills a slot must first make room for it.
 */
#include <sys/stat.h>

#include <cerrno>

#include "listfile/address_book.h"
#include "listfile/board_address.h"
#include "listfile/file_replace.h"
#include "listfile/listing_file.h"
#include "listfile/listing_io.h"

namespace {

StoredAddress NewAddress(const std::string& address) {
    StoredAddress entry;
    entry.address = address;
    return entry;
}

// The address in the one form the file keeps ("" stays ""); Failed for what is no address.
ListingOutcome KeptForm(const std::string& address, std::string& kept) {
    kept.clear();
    if (address.empty()) return {};
    BoardAddress parsed;
    const std::string reason = ParseBoardAddress(address, parsed);
    if (!reason.empty()) return {ListingStatus::Failed, "Cannot keep the address " + address + ": " + reason};
    kept = AddressText(parsed);
    return {};
}

}  // namespace

ListingOutcome ListingFile::LoadAddresses(int fd, AddressBook& book) {
    book = {};
    const std::string addressPath = AddressPathFor(path_);
    struct stat st {};
    book.fileExists = stat(addressPath.c_str(), &st) == 0;
    // Without an address file the list is not read at all: the outcome is Ok and both vectors stay
    // empty.
    if (!book.fileExists) return errno == ENOENT ? ListingOutcome{} : ListingFailure("Cannot look up", addressPath);
    const ListingOutcome outcome = ReadWholeList(fd, book.records);
    if (!outcome.Ok()) return outcome;
    return ReadListAddresses(path_, book.records, book.perRecord);
}

ListingOutcome ListingFile::SaveAddresses(int fd, const AddressBook& book) {
    std::vector<StoredAddress> stored;
    for (std::size_t i = 0; i < book.perRecord.size(); ++i) {
        if (book.perRecord[i].address.empty()) continue;
        stored.push_back(book.perRecord[i]);
        // Number and contents come from the book, so an address whose entry has moved is stored at
        // its present place.
        stored.back().position = static_cast<int32_t>(i + 1);
        stored.back().record = book.records[i];
    }
    // A missing file is not created for nothing, but an existing one is still rewritten, or the
    // last address removed would stay in it.
    if (stored.empty() && !book.fileExists) return {};
    struct stat list {};
    if (fstat(fd, &list) == -1) return ListingFailure("Cannot look up", path_);
    FileReplacement how;
    how.like = &list;
    const std::string text = AddressFileText(stored);
    const std::string error = ReplaceFile(
        AddressPathFor(path_),
        [&](int work, const std::string& workPath) {
            return WriteFully(work, text.data(), text.size(), 0) ? std::string()
                                                                 : ListingFailure("Cannot write", workPath).error;
        },
        how);
    if (!error.empty()) return {ListingStatus::Failed, error};
    return {};
}

ListingOutcome ListingFile::StoreNewAddress(int fd, int32_t n, const ListingRecord& record, const std::string& typed) {
    std::string address;
    ListingOutcome outcome = KeptForm(typed, address);
    AddressBook book;
    if (outcome.Ok()) outcome = LoadAddresses(fd, book);
    if (!outcome.Ok()) return outcome;
    // With an address file, LoadAddresses has already read the list with the new record in it.
    // Without one this makes n blank slots: for n = 5 only the fifth gets an address, and the
    // file's one line says 5.
    book.records.resize(static_cast<std::size_t>(n));
    book.perRecord.resize(book.records.size());
    book.records.back() = record;
    book.perRecord.back() = NewAddress(address);
    outcome = SaveAddresses(fd, book);
    if (!outcome.Ok()) outcome.error = "Added, but " + outcome.error;
    return outcome;
}

ListingOutcome ListingFile::SetAddress(int32_t& n, const ListingRecord& asRead, const std::string& typed) {
    DropReadAhead();
    if (!writable_) return RefuseReadOnly();
    if (n < 1) return {ListingStatus::NoRecord, {}};
    std::string address;
    if (const ListingOutcome refused = KeptForm(typed, address); !refused.Ok()) return refused;
    return UnderLock([&](int fd) {
        int32_t found = 0;
        ListingOutcome outcome = FindAsRead(fd, path_, n, asRead, found);
        AddressBook book;
        if (outcome.Ok()) outcome = LoadAddresses(fd, book);
        if (!outcome.Ok()) return outcome;
        const auto at = static_cast<std::size_t>(found - 1);
        if (book.records.size() <= at) {  // no address file yet: only this entry's place matters
            book.records.resize(at + 1);
            book.perRecord.resize(at + 1);
        }
        // The same address given again keeps its check results; another one starts as never
        // checked, and an empty one leaves the file on saving.
        if (book.perRecord[at].address != address) book.perRecord[at] = NewAddress(address);
        book.records[at] = asRead;
        outcome = SaveAddresses(fd, book);
        // After deletions found can be smaller than n; the caller's number moves only once the
        // address is stored.
        if (outcome.Ok()) n = found;
        return outcome;
    });
}

ListingOutcome ListingFile::RecordChecks(const std::vector<StoredAddress>& checked) {
    DropReadAhead();
    if (!writable_) return RefuseReadOnly();
    return UnderLock([&](int fd) {
        AddressBook book;
        ListingOutcome outcome = LoadAddresses(fd, book);
        if (!outcome.Ok() || !book.fileExists) return outcome;
        for (const StoredAddress& result : checked) {
            // Position 0, as in an entry without an address, wraps to the largest size_t and is
            // skipped like a number past the end. A result whose entry has moved since the check
            // is dropped, not searched for.
            const auto at = static_cast<std::size_t>(result.position - 1);
            if (at >= book.records.size() || !(book.records[at] == result.record)) continue;
            StoredAddress& entry = book.perRecord[at];
            if (entry.address == result.address) entry.check = result.check;
        }
        return SaveAddresses(fd, book);
    });
}
