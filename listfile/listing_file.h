#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "listfile/listing_record.h"

struct StoredAddress;
struct AddressBook;

// The list file: ListingRecords laid end to end, nothing else. Several
// processes may share it, also on several hosts over a network file system
// that gives POSIX locks and close-to-open consistency. Appends, checked
// rewrites and the replacement by RemoveByName run under an exclusive fcntl
// lock; a replacement renames a complete work file over the data file, so
// the path always names a whole list. A ListingFile whose file was replaced
// that way by another process opens the new file before its next operation.
//
// Under the lock a handle works only on what it knows to be the current
// list: after the lock is granted it opens the path afresh and goes on only
// when that names the locked file (otherwise it locks the new one), drops
// what the system caches of the file, and reads and writes through that
// fresh descriptor, whose close flushes the writes and ends the lock. A
// handle that finds its file gone from under it (ESTALE; the path missing
// for a moment) opens the path again and retries, a bounded number of times.
//
// fcntl locks belong to the process: use one ListingFile per data file in a
// process (closing any descriptor of the file drops the process's lock).
//
// Read serves a walk through the records (n, n + 1, ...) from a block read
// ahead in one go, after one replacement check: another process's change or
// replacement shows at the next block at the latest. Every write through the
// handle drops the block. Rewrite compares under the lock, never with the
// block.
//
// Each entry may have an internet address, kept in the address file beside
// the list (listfile/listing_addresses.h). The operations that change the
// list keep that file in step under the same lock, each after its change of
// the list, so that a crash between the two leaves an address unmatched,
// never on another entry.
//
// No operation throws; each returns a ListingOutcome whose error text says
// what failed and on which file.

inline constexpr const char* ListingFileName = "tarvell.dat";

enum class ListingStatus {
    Ok,
    NoRecord,  // no record of that number (the file may have been shortened meanwhile)
    Changed,   // Rewrite: no record holds what was read any more; nothing written
    Failed,    // a system call failed; error says what and why
};

struct ListingOutcome {
    ListingStatus status = ListingStatus::Ok;
    std::string error;    // set when Failed
    int errorNumber = 0;  // the errno of the failed system call, when there was one

    bool Ok() const { return status == ListingStatus::Ok; }
};

// ReadWrite creates a missing file empty, and opens the file for reading
// only where writing it is not permitted (its mode, a read-only file
// system): Writable() then says false. ReadOnly never creates the file.
enum class ListingAccess { ReadWrite, ReadOnly };

// What RemoveByName did: Kept records were copied into the new file (the last
// record number written, the door's KeptCount), Removed records were dropped,
// each bearing the given name.
// Picks the entries to add, each a record with its address ("" for none)
// and check results, from the whole list and its addresses (one per record)
// as they stand under the lock.
using ListingChoice = std::function<std::vector<StoredAddress>(const std::vector<ListingRecord>& current,
                                                               const std::vector<StoredAddress>& addresses)>;

struct ListingRemoval {
    int32_t Kept = 0;
    int32_t Removed = 0;
};

class ListingFile {
public:
    ListingFile() = default;
    ~ListingFile();
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

    // Opens path as access says. Opening an open ListingFile closes the
    // previous file first.
    ListingOutcome Open(const std::string& path, ListingAccess access = ListingAccess::ReadWrite);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // False when the open file may only be read: every write is refused.
    bool Writable() const { return writable_; }
    const std::string& Path() const { return path_; }

    // Whole records in the file: length / 104, a partial record at the end
    // not counted. A file of more records than an int32_t holds is Failed.
    ListingOutcome Count(int32_t& count);
    // Record n (1 = first). NoRecord when n < 1 or n > count.
    ListingOutcome Read(int32_t n, ListingRecord& record);
    // Up to wanted records from record first on, in one read of one file;
    // records receives what was there (fewer when the file ends sooner).
    ListingOutcome ReadRange(int32_t first, int32_t wanted, std::vector<ListingRecord>& records);
    // Adds record at the end under the lock: at count + 1 as counted under
    // the lock, over a partial record if there is one. number receives its
    // record number. A non-empty address (listfile/board_address.h) is
    // stored for the new entry, in AddressText's form; what is no address
    // is Failed, after the entry was added.
    ListingOutcome Append(const ListingRecord& record, int32_t& number, const std::string& address = {});
    // Appends, under one lock, the entries choose picks after seeing every
    // record and address then (so that it can skip entries the list already
    // holds, whoever added them): the records in one write at count + 1,
    // then their addresses. Should the process die part-way, the list holds
    // whole new records only (a partial one at the end is not counted and
    // the next append writes over it), and a record whose address was not
    // yet stored has none. first receives the first new record's number,
    // added how many were written.
    ListingOutcome AppendChosen(const ListingChoice& choose, int32_t& first, int32_t& added);
    // The in-place change of the entry the caller read as record n (asRead,
    // its contents then): under the lock, changed is written over the record
    // that still holds exactly asRead, at n or wherever deletions on other
    // nodes have moved it since, and n receives where that is. Changed, with
    // nothing written, when no record holds asRead any more (the entry was
    // changed or deleted meanwhile).
    // The entry's address goes with it to its changed contents.
    ListingOutcome Rewrite(int32_t& n, const ListingRecord& asRead, const ListingRecord& changed);
    // Gives the entry read as record n (asRead) the address, found as
    // Rewrite finds it; "" removes its address, what is no address is Failed. Changed when the entry is
    // gone; its check results are kept only while the address stays the same.
    ListingOutcome SetAddress(int32_t& n, const ListingRecord& asRead, const std::string& address);
    // Stores the results of a check: each of checked is an address as it was
    // read before the check (its position, record and address) with the new
    // check results. A result whose address was changed, removed or moved
    // meanwhile is dropped.
    ListingOutcome RecordChecks(const std::vector<StoredAddress>& checked);

    // Deletion: under one lock, copies every record whose whole 25-byte
    // BbsName differs from name (byte for byte; a shorter name is padded
    // with blanks) into a work file of this process's own, which then
    // replaces the data file as ReplaceFile does (listfile/file_replace.h:
    // the list keeps its owner, mode and links), and opens the new data file. On failure the data file is as it was
    // and the work file is removed. removal tells the caller what to report,
    // once the lock is gone.
    // The removed entries' addresses are dropped, the others follow their
    // entries to their new record numbers.
    ListingOutcome RemoveByName(std::string_view name, ListingRemoval& removal);

private:
    // A step run under the lock, given the descriptor opened after the lock.
    using LockedStep = std::function<ListingOutcome(int fd)>;

    ListingOutcome OpenDescriptor();
    void CloseDescriptors();
    void Adopt(int fd, bool writable, dev_t device, ino_t inode);
    ListingOutcome Reopen();
    ListingOutcome FollowReplacement();
    ListingOutcome RecoverFromStale(int attempt);
    ListingOutcome ReadAt(int32_t first, std::size_t bytes, void* into, std::size_t& got);
    ListingOutcome UnderLock(const LockedStep& step);
    ListingOutcome LockExclusive();
    ListingOutcome Unlock();
    ListingOutcome RefuseReadOnly() const;
    void DropReadAhead();
    // Steps run under the lock on its descriptor fd.
    // After the append of record as number n.
    ListingOutcome StoreNewAddress(int fd, int32_t n, const ListingRecord& record, const std::string& address);
    // The whole list and the address matched to each entry.
    ListingOutcome LoadAddresses(int fd, AddressBook& book);
    // Every whole record, read through fd under the lock.
    ListingOutcome ReadWholeList(int fd, std::vector<ListingRecord>& records);
    // Replaces the address file with book's addresses, each at its record's
    // number, with the list's owner and mode. Nothing is written for a list
    // that never had one.
    ListingOutcome SaveAddresses(int fd, const AddressBook& book);

    // 13 kB. A larger block saves only reads: a search of 10,000 records
    // makes 79 instead of 20, some 0.1 ms of the 20 ms or more it takes.
    static constexpr int32_t ReadAheadRecords = 128;

    std::string path_;
    ListingAccess access_ = ListingAccess::ReadWrite;
    int fd_ = -1;
    int locked_ = -1;  // while locked: the descriptor opened after the lock
    bool writable_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // Records aheadFirst_ on, read in one go; lastRead_ is the last one handed out.
    std::vector<ListingRecord> ahead_;
    int32_t aheadFirst_ = 0;
    int32_t lastRead_ = 0;
};
