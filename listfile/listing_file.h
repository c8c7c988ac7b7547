#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "listfile/listing_record.h"

// The list file: ListingRecords laid end to end, nothing else. Several
// processes may share it. Appends, checked rewrites and the replacement by
// RemoveByName run under an exclusive fcntl lock; a replacement renames a
// complete work file over the data file, so the path always names a whole
// list. A ListingFile whose file was replaced that way by another process
// opens the new file before its next operation.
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
// No operation throws; each returns a ListingOutcome whose error text says
// what failed and on which file.

inline constexpr const char* ListingFileName = "tarvell.dat";
// The work file of a replacement, in the data file's directory (where a
// symbolic link named by the path leads).
inline constexpr const char* ListingWorkFileName = "$TEMP$.DAT";

enum class ListingStatus {
    Ok,
    NoRecord,  // no record of that number (the file may have been shortened meanwhile)
    Changed,   // Rewrite: no record holds what was read any more; nothing written
    Failed,    // a system call failed; error says what and why
};

struct ListingOutcome {
    ListingStatus status = ListingStatus::Ok;
    std::string error;  // set when Failed

    bool Ok() const { return status == ListingStatus::Ok; }
};

// ReadWrite creates a missing file empty, and opens the file for reading
// only where writing it is not permitted (its mode, a read-only file
// system): Writable() then says false. ReadOnly never creates the file.
enum class ListingAccess { ReadWrite, ReadOnly };

// What RemoveByName did: Kept records were copied into the new file (the last
// record number written, the door's KeptCount), Removed records were dropped,
// each bearing the given name.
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
    // record number.
    ListingOutcome Append(const ListingRecord& record, int32_t& number);
    // The in-place change of the entry the caller read as record n (asRead,
    // its contents then): under the lock, changed is written over the record
    // that still holds exactly asRead, at n or wherever deletions on other
    // nodes have moved it since, and n receives where that is. Changed, with
    // nothing written, when no record holds asRead any more (the entry was
    // changed or deleted meanwhile).
    ListingOutcome Rewrite(int32_t& n, const ListingRecord& asRead, const ListingRecord& changed);

    // Deletion: under one lock, copies every record whose whole 25-byte
    // BbsName differs from name (byte for byte; a shorter name is padded
    // with blanks) into the work file, which then replaces the data file as
    // ReplaceFile does (listfile/file_replace.h: the list keeps its owner, mode
    // and links; a leftover or planted work file is removed, never opened),
    // and opens the new data file. On failure the data file is as it was
    // and the work file is removed. removal tells the caller what to report,
    // once the lock is gone.
    ListingOutcome RemoveByName(std::string_view name, ListingRemoval& removal);

private:
    ListingOutcome OpenDescriptor();
    ListingOutcome FollowReplacement();
    ListingOutcome LockExclusive();
    void Unlock();
    ListingOutcome RefuseReadOnly() const;
    ListingOutcome FindAsRead(int32_t n, const ListingRecord& asRead, int32_t& found);
    void DropReadAhead();

    // 13 kB. A larger block saves only reads: a search of 10,000 records
    // makes 79 instead of 20, some 0.1 ms of the 20 ms or more it takes.
    static constexpr int32_t ReadAheadRecords = 128;

    std::string path_;
    ListingAccess access_ = ListingAccess::ReadWrite;
    int fd_ = -1;
    bool writable_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // Records aheadFirst_ on, read in one go; lastRead_ is the last one handed out.
    std::vector<ListingRecord> ahead_;
    int32_t aheadFirst_ = 0;
    int32_t lastRead_ = 0;
};
