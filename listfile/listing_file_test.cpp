/*
 * Exercises ListingFile against real files in scratch directories: numbering of records, partial
 * records at the end, rewrites of entries that moved or changed, replacement of the list,
 * read-ahead during a walk, and appends made under contention. The tests drive the handle through
 * its public calls and then check either what another call returns or the raw bytes on disk. Other
 * nodes are played in two ways: by a second handle in the same process where the steps strictly
 * follow one another, and by child processes where locks have to exclude each other, since fcntl
 * locks do not work between handles of one process. A child reports only success or failure, so
 * its checks are folded into one bool that WaitFor turns into an exit status of 0.
 */
#include "listfile/listing_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "listfile/listing_addresses.h"
#include "listfile/listing_test_support.h"
#include "tests/support/other_user.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. A failing Count is thus recorded against the running test, and the
// caller still gets a number to compare.
int32_t CountOf(ListingFile& file) {
    int32_t count = -1;
    EXPECT_TRUE(file.Count(count).Ok());
    return count;
}

}  // namespace

TEST(ListingFileTest, MissingFileIsCreatedEmptyAndFirstAppendIsRecordOne) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(CountOf(file), 0);

    int32_t number = 0;
    ASSERT_TRUE(file.Append(MakeListing("First"), number).Ok());
    EXPECT_EQ(number, 1);
    // Comparing the whole file shows that a list has no header or trailer: one record is exactly
    // its 104 bytes.
    EXPECT_EQ(FileBytes(path), std::string(MakeListing("First").bytes, ListingRecord::Size));
}

TEST(ListingFileTest, PartialRecordIsNotCountedAndTheNextAppendWritesOverIt) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    const ListingRecord one = MakeListing("One"), two = MakeListing("Two"), three = MakeListing("Three");
    const std::string whole = std::string(one.bytes, 104) + std::string(two.bytes, 104);
    // 208 bytes of whole records and a tail of 42. Length / 104 gives 2, so the tail must not show
    // up as a third record.
    WriteBytes(path, whole + std::string(42, 'x'));  // 250 bytes

    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    EXPECT_EQ(CountOf(file), 2);
    int32_t number = 0;
    ASSERT_TRUE(file.Append(three, number).Ok());
    EXPECT_EQ(number, 3);
    EXPECT_EQ(CountOf(file), 3);
    // The new record starts at offset 208, where the tail began, and being longer than 42 bytes it
    // covers the tail completely. Had it gone to the end of the file at 250, this and later
    // records would be off the 104-byte grid.
    EXPECT_EQ(FileBytes(path), whole + std::string(three.bytes, 104));  // bytes 208 to 311
}

TEST(ListingFileTest, ReadAndRewriteByRecordNumber) {
    ScratchDir dir;
    ListingFile file;
    ASSERT_TRUE(file.Open(dir.File(ListingFileName)).Ok());
    int32_t number = 0;
    ASSERT_TRUE(file.Append(MakeListing("Alpha"), number).Ok());
    ASSERT_TRUE(file.Append(MakeListing("Beta"), number).Ok());
    // The number passed to Rewrite goes both ways: the position where the caller read the entry,
    // and on success the position where it was written.
    number = 1;
    ASSERT_TRUE(file.Rewrite(number, MakeListing("Alpha"), MakeListing("Gamma")).Ok());
    EXPECT_EQ(number, 1);

    ListingRecord record;
    ASSERT_TRUE(file.Read(1, record).Ok());
    EXPECT_EQ(record, MakeListing("Gamma"));
    ASSERT_TRUE(file.Read(2, record).Ok());
    EXPECT_EQ(record, MakeListing("Beta"));

    // 0 and 3 lie just outside the valid range of 1 to 2 on either side.
    EXPECT_EQ(file.Read(0, record).status, ListingStatus::NoRecord);
    EXPECT_EQ(file.Read(3, record).status, ListingStatus::NoRecord);
    // A position below 1 is no record number at all, so the answer is NoRecord and not Changed,
    // and the count below shows that nothing was added.
    number = 0;
    EXPECT_EQ(file.Rewrite(number, record, record).status, ListingStatus::NoRecord);
    EXPECT_EQ(CountOf(file), 2);

    std::vector<ListingRecord> records;
    // Ten records are wanted from record 2 on, but the list ends there. A short result is Ok, so
    // callers have to go by records.size().
    ASSERT_TRUE(file.ReadRange(2, 10, records).Ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], MakeListing("Beta"));
}

TEST(ListingFileTest, RewriteRefusesWhenTheRecordChangedSinceItWasRead) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    // Both handles belong to this process, so their fcntl locks do not hold each other off. That
    // is enough here because the calls run one after the other.
    ListingFile door, otherNode;
    ASSERT_TRUE(door.Open(path).Ok());
    ASSERT_TRUE(otherNode.Open(path).Ok());
    int32_t number = 0;
    ASSERT_TRUE(door.Append(MakeListing("Harbour"), number).Ok());

    ListingRecord asRead;
    ASSERT_TRUE(door.Read(1, asRead).Ok());
    // The changed record is built from the bytes as read, so that only the one field differs and
    // asRead stays available for the comparison Rewrite makes.
    ListingRecord changed = asRead;
    changed.Set(ListingRecord::Comments, "New comment");
    int32_t n = 1;
    ASSERT_TRUE(door.Rewrite(n, asRead, changed).Ok());
    EXPECT_EQ(n, 1);

    // The other node still holds the old contents: its change must not land.
    ListingRecord stale = asRead;
    stale.Set(ListingRecord::MaxBaud, "9600");
    // Position 1 holds a record with other contents, position 2 lies past the end of a list of
    // one. Both must give Changed, since a position past the end may just mean that the list has
    // become shorter, and the caller's number must stay as it was.
    for (const int32_t readAt : {1, 2}) {
        int32_t m = readAt;
        EXPECT_EQ(otherNode.Rewrite(m, asRead, stale).status, ListingStatus::Changed);
        EXPECT_EQ(m, readAt);
    }
    ListingRecord now;
    ASSERT_TRUE(door.Read(1, now).Ok());
    EXPECT_EQ(now, changed);
}

// The caller read "Gamma" as record 3; then another node works on the list.
TEST(ListingFileTest, RewriteFindsTheEntryReadWhereverItStandsAndRefusesOnlyWhenItChanged) {
    // The list starts as Alpha, Beta, Gamma, Delta. Each case gives what the other node does, the
    // status the door's Rewrite of Gamma to "Mine" must return, the value n must have afterwards,
    // and the names left in order. Where the status is Changed, n keeps the 3 that was passed in.
    const struct {
        const char* what;
        std::function<void(ListingFile&)> otherNode;
        ListingStatus status;
        int32_t writtenAt;
        std::vector<std::string> names;
    } cases[] = {
        {"an earlier entry deleted",
         [](ListingFile& f) { ListingRemoval r; ASSERT_TRUE(f.RemoveByName("Alpha", r).Ok()); },
         ListingStatus::Ok, 2, {"Beta", "Mine", "Delta"}},
        {"two earlier entries deleted",
         [](ListingFile& f) {
             // Gamma moves from 3 to 2 and then to 1, so the search has to reach back over more
             // than one position.
             ListingRemoval r;
             ASSERT_TRUE(f.RemoveByName("Alpha", r).Ok());
             ASSERT_TRUE(f.RemoveByName("Beta", r).Ok());
         },
         ListingStatus::Ok, 1, {"Mine", "Delta"}},
        {"a later entry deleted, one appended",
         [](ListingFile& f) {
             ListingRemoval r;
             int32_t n = 0;
             ASSERT_TRUE(f.RemoveByName("Delta", r).Ok());
             // The list is now Alpha, Beta, Gamma, Gamma, with two records that both equal asRead.
             // The one still at position 3 has to be taken, and its twin at 4 left alone.
             ASSERT_TRUE(f.Append(MakeListing("Gamma"), n).Ok());  // the same contents, later
         },
         ListingStatus::Ok, 3, {"Alpha", "Beta", "Mine", "Gamma"}},
        {"the entry deleted",
         [](ListingFile& f) { ListingRemoval r; ASSERT_TRUE(f.RemoveByName("Gamma", r).Ok()); },
         ListingStatus::Changed, 3, {"Alpha", "Beta", "Delta"}},
        {"an earlier entry deleted, then the entry changed",
         [](ListingFile& f) {
             ListingRemoval r;
             ASSERT_TRUE(f.RemoveByName("Alpha", r).Ok());
             // With Alpha gone, Gamma stands at 2. Once it is rewritten no record holds the old
             // contents, so the door must not fall back on the record that now happens to stand at
             // 3, Delta.
             int32_t n = 2;
             ASSERT_TRUE(f.Rewrite(n, MakeListing("Gamma"), MakeListing("Theirs")).Ok());
         },
         ListingStatus::Changed, 3, {"Beta", "Theirs", "Delta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.File(ListingFileName);
        ListingFile door, otherNode;
        ASSERT_TRUE(door.Open(path).Ok());
        for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
            int32_t number = 0;
            ASSERT_TRUE(door.Append(MakeListing(name), number).Ok());
        }
        ListingRecord asRead;
        // The door reads before the other node acts, so asRead and position 3 are both out of date
        // by the time of its Rewrite.
        ASSERT_TRUE(door.Read(3, asRead).Ok());
        ASSERT_TRUE(otherNode.Open(path).Ok());
        c.otherNode(otherNode);

        int32_t n = 3;
        EXPECT_EQ(door.Rewrite(n, asRead, MakeListing("Mine")).status, c.status);
        EXPECT_EQ(n, c.writtenAt);
        std::vector<ListingRecord> records;
        ASSERT_TRUE(door.ReadRange(1, 10, records).Ok());
        std::vector<std::string> names;
        for (const ListingRecord& r : records) {
            std::string name(r.Get(ListingRecord::BbsName));
            // BbsName is padded with blanks to its full width. For a name of blanks only,
            // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole string is erased.
            names.push_back(name.erase(name.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(ListingFileTest, FailuresComeBackAsTextNamingTheFile) {
    ScratchDir dir;
    const std::string directory = dir.File("a-directory");
    std::filesystem::create_directory(directory);
    ListingFile file;

    // The system lets a directory be opened for reading, so Open has to end as Failed here and
    // leave the handle closed, also when it falls back to reading only.
    ListingOutcome outcome = file.Open(directory);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find(directory), std::string::npos) << outcome.error;
    EXPECT_FALSE(file.IsOpen());

    outcome = file.Open(dir.File("no/such/dir/tarvell.dat"));
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find("No such file or directory"), std::string::npos) << outcome.error;

    // The two failed opens above must leave nothing behind that Count could work on.
    int32_t count = 0;
    EXPECT_EQ(file.Count(count).status, ListingStatus::Failed);  // never opened

    // The same missing file would be created under ReadWrite. With ReadOnly it is an error, and
    // the check below makes sure that no empty file was left.
    outcome = file.Open(dir.File("fresh.dat"), ListingAccess::ReadOnly);
    EXPECT_NE(outcome.error.find("fresh.dat: No such file or directory"), std::string::npos) << outcome.error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("fresh.dat")));

    // Opening a FIFO for reading in the ordinary way blocks until a writer comes, and there is
    // none here. Open must therefore return by itself and name the reason, whichever access is
    // asked for.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
    for (ListingAccess access : {ListingAccess::ReadWrite, ListingAccess::ReadOnly})
        EXPECT_NE(file.Open(dir.File("fifo"), access).error.find("not a regular file"), std::string::npos);
}

TEST(ListingFileTest, AListThatMayNotBeWrittenIsOpenedForReadingOnly) {
    // Root may write to a file whatever its mode says, so mode 0444 has an effect only when the
    // steps run as another user.
    if (!other_user::Possible()) GTEST_SKIP() << "only root can act as another user";
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    WriteBytes(path, std::string(MakeListing("Harbour").bytes, ListingRecord::Size));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The other user can reach the file and also create and rename files in its directory. What
    // stops a write is then the mode of the list alone, which matters for RemoveByName: a
    // replacement by rename needs permission on the directory, not on the file.
    ASSERT_EQ(chmod(dir.File("").c_str(), 0777), 0);
    // The steps return an empty string on success and otherwise the reason, so that a mismatch in
    // EXPECT_EQ prints what went wrong in the other user's run.
    EXPECT_EQ(other_user::Run([&]() -> std::string {
                  ListingFile file;
                  ListingOutcome outcome = file.Open(path);
                  if (!outcome.Ok()) return outcome.error;
                  if (file.Writable()) return "writable";
                  int32_t count = 0;
                  ListingRecord record;
                  if (!file.Count(count).Ok() || count != 1 || !file.Read(1, record).Ok()) return "not readable";
                  int32_t number = 0;
                  ListingRemoval removal;
                  int32_t n = 1;
                  // The braced list is built in full before the loop starts, so the three writes
                  // are attempted in this order before the first error text is looked at.
                  for (const ListingOutcome& refused : {file.Append(record, number), file.Rewrite(n, record, record),
                                                        file.RemoveByName("Harbour", removal)})
                      if (refused.error.find("open for reading only") == std::string::npos) return refused.error;
                  return {};
              }),
              "");
    EXPECT_EQ(FileBytes(path), std::string(MakeListing("Harbour").bytes, ListingRecord::Size));
}

TEST(ListingFileTest, AListOfMoreRecordsThanCanBeCountedIsAnError) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    // truncate changes only a file that exists, so the file is created empty first.
    WriteBytes(path, "");
    // 2^31 records, held sparse.
    if (truncate(path.c_str(), (off_t{1} << 31) * static_cast<off_t>(ListingRecord::Size)) != 0)
        GTEST_SKIP() << "the file system holds no file that large";
    // 2^31 records of 104 bytes are one more than an int32_t can count. Opening such a file still
    // works; the limit shows when the records are counted.
    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    int32_t count = -1;
    const ListingOutcome outcome = file.Count(count);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find("it holds 2147483648 records, more than the 2147483647"), std::string::npos)
        << outcome.error;
    // The -1 from above must have been replaced by 0, so a caller that overlooks the status does
    // not go on with a leftover or wrapped count.
    EXPECT_EQ(count, 0);
    int32_t number = 0;
    // The writing operations have to refuse as well, because the number of a further record, or of
    // the kept ones, would not fit in an int32_t.
    EXPECT_EQ(file.Append(MakeListing("One more"), number).status, ListingStatus::Failed);
    ListingRemoval removal;
    EXPECT_EQ(file.RemoveByName("Anything", removal).status, ListingStatus::Failed);
}

TEST(ListingFileTest, TwoProcessesAppendingAtOnceLoseNoEntry) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    constexpr int PerProcess = 300;
    auto appender = [&](char node) {
        // node is captured by value because the parameter is gone once appender returns, while
        // path outlives the closure and may be held by reference.
        return [&path, node] {
            ListingFile file;
            if (!file.Open(path).Ok()) return false;
            for (int i = 0; i < PerProcess; ++i) {
                int32_t number = 0;
                if (!file.Append(MakeListing(std::string(1, node) + std::to_string(i)), number).Ok())
                    return false;
            }
            return true;
        };
    };
    const pid_t a = Spawn(appender('A'));
    const pid_t b = Spawn(appender('B'));
    EXPECT_EQ(WaitFor(a), 0);
    EXPECT_EQ(WaitFor(b), 0);

    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    std::vector<ListingRecord> records;
    // One record more than expected is asked for, so that a surplus entry would show in the size
    // instead of being cut off.
    ASSERT_TRUE(file.ReadRange(1, 2 * PerProcess + 1, records).Ok());
    std::set<std::string> names;
    for (const ListingRecord& r : records) names.insert(std::string(r.Get(ListingRecord::BbsName)));
    EXPECT_EQ(records.size(), 2u * PerProcess);
    // The record count alone would miss one entry stored twice in place of another. The names A0
    // to A299 and B0 to B299 are all different, so 600 distinct names mean that each arrived once.
    EXPECT_EQ(names.size(), 2u * PerProcess);
}

TEST(ListingFileTest, AppendsRacingReplacementsAllLandInTheFinalFile) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    constexpr int Appends = 200;
    const pid_t appending = Spawn([&] {
        ListingFile file;
        if (!file.Open(path).Ok()) return false;
        for (int i = 0; i < Appends; ++i) {
            int32_t number = 0;
            if (!file.Append(MakeListing("Kept " + std::to_string(i)), number).Ok()) return false;
        }
        return true;
    });
    const pid_t deleting = Spawn([&] {
        ListingFile file;
        if (!file.Open(path).Ok()) return false;
        for (int i = 0; i < 100; ++i) {
            ListingRemoval removal;
            // No entry bears this name, so the removals may not cost the list a record, however
            // they interleave with the appends.
            if (!file.RemoveByName("Nobody", removal).Ok()) return false;
        }
        return true;
    });
    EXPECT_EQ(WaitFor(appending), 0);
    EXPECT_EQ(WaitFor(deleting), 0);

    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    // Fewer than 200 would mean that an append went into a file already replaced, or that a
    // replacement was copied from the list before an append and put in place after it.
    EXPECT_EQ(CountOf(file), Appends);
}

TEST(ListingFileTest, AHandleFollowsTheFileAnotherHandleReplaced) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile deleting, reading;
    ASSERT_TRUE(deleting.Open(path).Ok());
    int32_t number = 0;
    for (const char* name : {"Keep", "Drop", "Keep too"})
        ASSERT_TRUE(deleting.Append(MakeListing(name), number).Ok());
    ASSERT_TRUE(reading.Open(path).Ok());
    EXPECT_EQ(CountOf(reading), 3);

    ListingRemoval removal;
    ASSERT_TRUE(deleting.RemoveByName("Drop", removal).Ok());
    // The reading handle still has the replaced file open, in which there are three records. It
    // gets 2 only by noticing that the path now names another file.
    EXPECT_EQ(CountOf(reading), 2);
    ListingRecord record;
    ASSERT_TRUE(reading.Read(2, record).Ok());
    EXPECT_EQ(record, MakeListing("Keep too"));

    // The append has to go into the new file too: it becomes record 3 there, and the handle that
    // made the replacement sees it.
    ASSERT_TRUE(reading.Append(MakeListing("Late"), number).Ok());
    EXPECT_EQ(number, 3);
    EXPECT_EQ(CountOf(deleting), 3);
}

namespace {

// A list of count records named "Row 1", "Row 2", ...
void FillRows(ListingFile& file, int count) {
    // Returns void so that ASSERT can be used. A failure ends only this function; a caller that
    // must stop as well has to check for it, as ASSERT_NO_FATAL_FAILURE does further down.
    int32_t number = 0;
    for (int n = 1; n <= count; ++n) ASSERT_TRUE(file.Append(MakeListing("Row " + std::to_string(n)), number).Ok());
}

// Gives the name without its padding, or "(none)" when the read fails for whatever reason, so a
// walk past the end can be compared like any other step.
std::string NameAt(ListingFile& file, int32_t n) {
    ListingRecord record;
    if (!file.Read(n, record).Ok()) return "(none)";
    std::string name(record.Get(ListingRecord::BbsName));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

}  // namespace

TEST(ListingFileTest, AWalkSeesWhatTheSameHandleWroteMeanwhile) {
    struct Case {
        const char* what;
        std::function<void(ListingFile&)> write;
        int32_t next;  // the record the walk reaches after the write
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Rewrite",
         [](ListingFile& f) {
             // Rewrite needs the exact contents now stored, so they are read first. ReadRange is
             // used for it and the walk's own sequence of Read calls is not interrupted.
             std::vector<ListingRecord> asRead;
             ASSERT_TRUE(f.ReadRange(5, 1, asRead).Ok());
             int32_t n = 5;
             ASSERT_TRUE(f.Rewrite(n, asRead.at(0), MakeListing("Rewritten")).Ok());
         },
         5, "Rewritten"},
        {"Append", [](ListingFile& f) { int32_t n = 0; ASSERT_TRUE(f.Append(MakeListing("Added"), n).Ok()); }, 11,
         "Added"},
        {"RemoveByName", [](ListingFile& f) { ListingRemoval r; ASSERT_TRUE(f.RemoveByName("Row 3", r).Ok()); }, 3,
         "Row 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ListingFile file;
        ASSERT_TRUE(file.Open(dir.File(ListingFileName)).Ok());
        FillRows(file, 10);
        // The two reads begin a walk. The block read ahead, up to 128 records, can hold all ten
        // rows, so without being dropped it would go on serving the old contents after the write.
        EXPECT_EQ(NameAt(file, 1), "Row 1");
        EXPECT_EQ(NameAt(file, 2), "Row 2");
        c.write(file);
        // Continues the walk in sequence up to the record before next: 3 and 4 for Rewrite, 3 to
        // 10 for Append, none for RemoveByName, where Row 4 has moved to position 3 and is the
        // very next read.
        for (int32_t n = 3; n < c.next; ++n) NameAt(file, n);
        EXPECT_EQ(NameAt(file, c.next), c.expected);
    }
}

// A walk through rows records of a new list file that has read the first.
void StartWalk(ListingFile& walking, const std::string& path, int32_t rows) {
    ASSERT_TRUE(walking.Open(path).Ok());
    FillRows(walking, rows);
    // This read fills the block, so whatever another process does afterwards meets a walk that
    // already holds older records.
    EXPECT_EQ(NameAt(walking, 1), "Row 1");
}

// Another node deletes "Row 2" while this one lists from a block it read.
void RemoveRow2ElsewhereFrom(const std::string& path) {
    // Runs in a child process because locks belong to the process: closing a second descriptor of
    // the file here would also drop a lock held through the walking handle. Removed == 1 makes
    // sure that the list really changed.
    ASSERT_EQ(WaitFor(Spawn([&] {
                  ListingFile other;
                  ListingRemoval removal;
                  return other.Open(path).Ok() && other.RemoveByName("Row 2", removal).Ok() && removal.Removed == 1;
              })),
              0);
}

TEST(ListingFileTest, AWalkMovesToTheReplacingFileAtItsNextBlock) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile walking;
    // Many times the 128 records of a block, so the walk has to fetch several blocks after the
    // replacement.
    constexpr int32_t Rows = 1100;
    ASSERT_NO_FATAL_FAILURE(StartWalk(walking, path, Rows));
    RemoveRow2ElsewhereFrom(path);
    // Whatever the walk still shows from the block it had, it reads the new
    // file's records from the next block on: record n there is the old n + 1.
    std::string name;
    int32_t n = 2;
    // Up to the switch a record n must be the old Row n, and from the switch on Row n + 1; any
    // other name is a mix-up of the two files. With a block of records 1 to 128, the switch comes
    // at record 129, which then reads Row 130.
    for (; n < Rows; ++n) {
        name = NameAt(walking, n);
        if (name == "Row " + std::to_string(n + 1)) break;
        ASSERT_EQ(name, "Row " + std::to_string(n)) << "record " << n;
    }
    // The bound leaves room for blocks of up to 512 records. If the switch never comes, the loop
    // ends with n at 1100 and this check fails.
    EXPECT_LE(n, 513) << "the replacement went unnoticed past one block";
    for (; n < Rows; ++n) ASSERT_EQ(NameAt(walking, n), "Row " + std::to_string(n + 1));
    // The new list has 1099 records, the last being Row 1100, so position 1100 no longer exists.
    EXPECT_EQ(NameAt(walking, Rows), "(none)");
}

TEST(ListingFileTest, RewriteRefusesAChangeMadeByAnotherNodeDuringAWalk) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile walking;
    ASSERT_TRUE(walking.Open(path).Ok());
    FillRows(walking, 10);
    ListingRecord first;
    ASSERT_TRUE(walking.Read(1, first).Ok());

    // The name stays the same and another field differs, so only a comparison of the whole record
    // can tell that the entry was changed.
    const ListingRecord theirs = MakeListing("Row 2", "555-0199");
    ASSERT_EQ(WaitFor(Spawn([&] {
                  ListingFile other;
                  ListingRecord asRead;
                  int32_t n = 2;
                  return other.Open(path).Ok() && other.Read(2, asRead).Ok() &&
                         other.Rewrite(n, asRead, theirs).Ok();
              })),
              0);
    ListingRecord asRead;
    // The walk may hand out contents that are already out of date. This is allowed for reading,
    // and it is why Rewrite must compare with the file under the lock.
    ASSERT_TRUE(walking.Read(2, asRead).Ok());
    ASSERT_EQ(asRead, MakeListing("Row 2")) << "record 2 comes from the block read at record 1";
    ListingRecord mine = asRead;
    mine.Set(ListingRecord::Comments, "Mine");
    int32_t n = 2;
    EXPECT_EQ(walking.Rewrite(n, asRead, mine).status, ListingStatus::Changed);
    ListingRecord stored;
    // The refused Rewrite wrote nothing, yet the next read has to show the other node's record.
    // The old block must therefore not survive the attempt, or the caller would retry with the
    // same outdated contents.
    ASSERT_TRUE(walking.Read(2, stored).Ok());
    EXPECT_EQ(stored, theirs);
}

namespace {

// Wraps plain records as entries for AppendChosen. Only the record is filled in; the address keeps
// its default, the empty string that stands for none.
std::vector<StoredAddress> Unaddressed(const std::vector<ListingRecord>& records) {
    std::vector<StoredAddress> entries(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) entries[i].record = records[i];
    return entries;
}

}  // namespace

TEST(ListingFileTest, AppendChosenPicksFromTheWholeListAndWritesOverAPartialRecord) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    const ListingRecord one = MakeListing("One"), two = MakeListing("Two"), three = MakeListing("Three");
    // 238 bytes: two whole records and a tail of 30, which neither the choice may see nor the
    // append may leave standing.
    WriteBytes(path, std::string(one.bytes, 104) + std::string(two.bytes, 104) + std::string(30, 'x'));
    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    std::vector<ListingRecord> seen;
    int32_t first = 0, added = 0;
    ASSERT_TRUE(file.AppendChosen(
                        [&](const std::vector<ListingRecord>& current, const std::vector<StoredAddress>& addresses) {
                            seen = current;
                            EXPECT_EQ(addresses.size(), current.size());
                            // Two is in the list already and is still added again below.
                            // AppendChosen writes whatever is chosen; leaving out entries already
                            // held is up to the choice.
                            return Unaddressed({two, three});
                        },
                        first, added)
                    .Ok());
    EXPECT_EQ(seen, (std::vector<ListingRecord>{one, two}));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(FileBytes(path), std::string(one.bytes, 104) + std::string(two.bytes, 104) +
                                   std::string(two.bytes, 104) + std::string(three.bytes, 104));

    // Choosing nothing is a success with added set to 0, not an error, and the list keeps its four
    // records.
    ASSERT_TRUE(file.AppendChosen([](const auto&, const auto&) { return std::vector<StoredAddress>{}; }, first, added)
                    .Ok());
    EXPECT_EQ(added, 0);
    EXPECT_EQ(CountOf(file), 4);
}

TEST(ListingFileTest, AppendChosenThatCannotBeWrittenWholeLeavesTheListAsItWas) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    const ListingRecord one = MakeListing("One");
    WriteBytes(path, std::string(one.bytes, 104));
    const pid_t child = Spawn([&] {
        signal(SIGXFSZ, SIG_IGN);  // the write past the limit fails with EFBIG, also for root
        // The limit lies inside the write. The list has 104 bytes and five new records would take
        // it to 624; at 300 there is room for one whole new record and 92 bytes of the next. A
        // write cut short there would leave a countable record behind unless it is undone. The
        // limit is set in the child so that it does not hold for the remaining tests.
        const rlimit limit{300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        ListingFile file;
        int32_t first = 0, added = 0;
        // A failed Open yields a default outcome, whose status is Ok, so the check for Failed
        // below is false and the child does not pass for the wrong reason.
        const ListingOutcome outcome = file.Open(path).Ok()
                                           ? file.AppendChosen(
                                                 [](const auto&, const auto&) {
                                                     return Unaddressed(std::vector<ListingRecord>(5, MakeListing("New")));
                                                 },
                                                 first, added)
                                           : ListingOutcome{};
        return outcome.status == ListingStatus::Failed && added == 0 &&
               outcome.error.find("Cannot add to") != std::string::npos;
    });
    EXPECT_EQ(WaitFor(child), 0);
    EXPECT_EQ(FileBytes(path), std::string(one.bytes, 104));
}

// An import's one append under the lock, while two nodes add entries of their own.
TEST(ListingFileTest, NodesAddingWhileAChosenAppendRunsLoseNoEntryAndGetNoneTwice) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    constexpr int PerNode = 200;
    constexpr int Batches = 20, PerBatch = 10;
    auto node = [&](char letter) {
        return [&path, letter] {
            ListingFile file;
            if (!file.Open(path).Ok()) return false;
            for (int i = 0; i < PerNode; ++i) {
                int32_t number = 0;
                if (!file.Append(MakeListing(std::string(1, letter) + std::to_string(i)), number).Ok()) return false;
            }
            return true;
        };
    };
    const pid_t a = Spawn(node('A'));
    const pid_t b = Spawn(node('B'));
    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    for (int batch = 0; batch < Batches; ++batch) {
        int32_t first = 0, added = 0;
        const auto choose = [&](const std::vector<ListingRecord>& current, const std::vector<StoredAddress>&) {
            // Built anew from current in each call, since that is the list as it stands under the
            // lock, with the entries the two nodes have added so far.
            std::set<std::string> held;
            for (const ListingRecord& r : current) held.insert(std::string(r.Get(ListingRecord::BbsName)));
            std::vector<ListingRecord> chosen;
            // Every batch offers the previous batch's boards again: the list holds them, so none is added twice.
            for (int i = (batch - 1) * PerBatch; i < (batch + 1) * PerBatch; ++i) {
                // Both sides of the lookup are the padded field as a record stores it, so the
                // names compare equal without trimming. Batch 0 runs from -10 and skips the
                // negative numbers, offering I0 to I9; batch 1 offers I0 to I19, finds the first
                // ten held and adds I10 to I19.
                const ListingRecord r = MakeListing("I" + std::to_string(i));
                if (i >= 0 && held.count(std::string(r.Get(ListingRecord::BbsName))) == 0) chosen.push_back(r);
            }
            return Unaddressed(chosen);
        };
        ASSERT_TRUE(file.AppendChosen(choose, first, added).Ok());
        // Exactly ten, whatever the nodes add in between: more would mean that the choice saw an
        // outdated list.
        EXPECT_EQ(added, PerBatch);
    }
    EXPECT_EQ(WaitFor(a), 0);
    EXPECT_EQ(WaitFor(b), 0);

    std::vector<ListingRecord> records;
    // 601 records are asked for where 600 are expected, 400 from the nodes and 200 from the
    // batches, so one too many would be noticed.
    ASSERT_TRUE(file.ReadRange(1, 2 * PerNode + Batches * PerBatch + 1, records).Ok());
    std::set<std::string> names;
    for (const ListingRecord& r : records) names.insert(std::string(r.Get(ListingRecord::BbsName)));
    EXPECT_EQ(records.size(), 2u * PerNode + Batches * PerBatch);
    EXPECT_EQ(names.size(), records.size());
}

TEST(ListingFileTest, AppendChosenStoresTheNewEntriesAddressesAndKeepsTheOthers) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    int32_t number = 0;
    ASSERT_TRUE(file.Append(MakeListing("Old"), number, "old.example.org").Ok());
    std::vector<StoredAddress> seen;
    StoredAddress withAddress;
    withAddress.record = MakeListing("New");
    withAddress.address = "ssh://new.example.org:2222";
    withAddress.check.lastAttempt = withAddress.check.lastAnswer = 1798000000;
    withAddress.check.banner = "SSH-2.0-Test";
    int32_t first = 0, added = 0;
    ASSERT_TRUE(file.AppendChosen(
                        [&](const auto&, const std::vector<StoredAddress>& addresses) {
                            seen = addresses;
                            // An entry without an address goes before the one that has one, so an
                            // address stored by its order among the addresses, and not by its
                            // record, would end up on the wrong entry.
                            std::vector<StoredAddress> chosen = Unaddressed({MakeListing("Plain")});
                            chosen.push_back(withAddress);
                            return chosen;
                        },
                        first, added)
                    .Ok());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address, "old.example.org");
    EXPECT_EQ(added, 2);

    std::vector<ListingRecord> records;
    ASSERT_TRUE(file.ReadRange(1, 10, records).Ok());
    std::vector<StoredAddress> addresses;
    // Reads the address file directly, matched to the records just read, and so checks what was
    // stored and not what the handle remembers.
    ASSERT_TRUE(ReadListAddresses(path, records, addresses).Ok());
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].address, "old.example.org");
    EXPECT_EQ(addresses[1].address, "");
    EXPECT_EQ(addresses[2].address, "ssh://new.example.org:2222");
    // The check results given with the chosen entry must be stored along with its address, not
    // reset as for an entry never checked.
    EXPECT_EQ(addresses[2].check, withAddress.check);
}
