/*
 * Exercises ListingFile against real files in a scratch directory, covering record numbering,
 * refused rewrites, error texts and several handles or processes on one file. Expected contents
 * are built with MakeListing and compared as whole records or raw bytes. The concurrent tests fork
 * children that report through their exit status, and the parent opens the file only after both
 * have ended, to check what is left.
 */
#include "door/listing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "door/listing_test_support.h"

namespace {

int32_t CountOf(ListingFile& file) {
    // Starts at a value no file can have, so that a count left unset is not mistaken for an empty
    // file.
    int32_t count = -1;
    EXPECT_TRUE(file.Count(count).Ok());
    return count;
}

// Runs body in a child process; the child's exit status is 0 when body returns true.
pid_t Spawn(const std::function<bool()>& body) {
    const pid_t pid = fork();
    // _exit skips destructors and exit handlers, so the child neither runs the parent's clean-up
    // nor goes on to later tests. A failed expectation inside a child would not reach the parent,
    // which is why the bodies return a bool instead.
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal has no exit status; -1 makes the callers' comparison with 0 fail.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    // The file is the bare record, with no header before it and nothing after it.
    EXPECT_EQ(FileBytes(path), std::string(MakeListing("First").bytes, ListingRecord::Size));
}

TEST(ListingFileTest, PartialRecordIsNotCountedAndTheNextAppendWritesOverIt) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    const ListingRecord one = MakeListing("One"), two = MakeListing("Two"), three = MakeListing("Three");
    const std::string whole = std::string(one.bytes, 104) + std::string(two.bytes, 104);
    // 250 / 104 gives 2 whole records with 42 bytes left over, so the next record starts at 2 *
    // 104 = 208 and its 104 bytes cover the leftover.
    WriteBytes(path, whole + std::string(42, 'x'));  // 250 bytes

    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
    EXPECT_EQ(CountOf(file), 2);
    int32_t number = 0;
    ASSERT_TRUE(file.Append(three, number).Ok());
    EXPECT_EQ(number, 3);
    EXPECT_EQ(CountOf(file), 3);
    EXPECT_EQ(FileBytes(path), whole + std::string(three.bytes, 104));  // bytes 208 to 311
}

TEST(ListingFileTest, ReadAndWriteByRecordNumber) {
    ScratchDir dir;
    ListingFile file;
    ASSERT_TRUE(file.Open(dir.File(ListingFileName)).Ok());
    ASSERT_TRUE(file.Write(1, MakeListing("Alpha")).Ok());  // count + 1 appends
    ASSERT_TRUE(file.Write(2, MakeListing("Beta")).Ok());
    ASSERT_TRUE(file.Write(1, MakeListing("Gamma")).Ok());

    ListingRecord record;
    ASSERT_TRUE(file.Read(1, record).Ok());
    EXPECT_EQ(record, MakeListing("Gamma"));
    ASSERT_TRUE(file.Read(2, record).Ok());
    EXPECT_EQ(record, MakeListing("Beta"));

    EXPECT_EQ(file.Read(0, record).status, ListingStatus::NoRecord);
    EXPECT_EQ(file.Read(3, record).status, ListingStatus::NoRecord);
    // With two records, writing number 3 would append; 4 would leave a gap and is refused.
    EXPECT_EQ(file.Write(4, record).status, ListingStatus::NoRecord);
    EXPECT_EQ(CountOf(file), 2);

    std::vector<ListingRecord> records;
    // The range reaches past the end, and only the one record that exists comes back, without an
    // error.
    ASSERT_TRUE(file.ReadRange(2, 10, records).Ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], MakeListing("Beta"));
}

TEST(ListingFileTest, RewriteRefusesWhenTheRecordChangedSinceItWasRead) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    ListingFile door, other_node;
    ASSERT_TRUE(door.Open(path).Ok());
    ASSERT_TRUE(other_node.Open(path).Ok());
    int32_t number = 0;
    ASSERT_TRUE(door.Append(MakeListing("Harbour"), number).Ok());

    ListingRecord as_read;
    ASSERT_TRUE(door.Read(1, as_read).Ok());
    ListingRecord changed = as_read;
    changed.Set(ListingRecord::Comments, "New comment");
    // Accepted, since the record still equals as_read; from here on as_read is out of date.
    ASSERT_TRUE(door.Rewrite(1, as_read, changed).Ok());

    // The other node still holds the old contents: its change must not land.
    ListingRecord stale = as_read;
    stale.Set(ListingRecord::MaxBaud, "9600");
    EXPECT_EQ(other_node.Rewrite(1, as_read, stale).status, ListingStatus::Changed);
    EXPECT_EQ(other_node.Rewrite(2, as_read, stale).status, ListingStatus::NoRecord);
    ListingRecord now;
    ASSERT_TRUE(door.Read(1, now).Ok());
    EXPECT_EQ(now, changed);
}

TEST(ListingFileTest, FailuresComeBackAsTextNamingTheFile) {
    ScratchDir dir;
    const std::string directory = dir.File("a-directory");
    std::filesystem::create_directory(directory);
    ListingFile file;

    ListingOutcome outcome = file.Open(directory);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find(directory), std::string::npos) << outcome.error;
    EXPECT_FALSE(file.IsOpen());

    outcome = file.Open(dir.File("no/such/dir/tarvell.dat"));
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find("No such file or directory"), std::string::npos) << outcome.error;

    int32_t count = 0;
    EXPECT_EQ(file.Count(count).status, ListingStatus::Failed);  // never opened

    // Read-only access still creates a missing file; it is the append that fails.
    ASSERT_TRUE(file.Open(dir.File("fresh.dat"), ListingAccess::ReadOnly).Ok());
    EXPECT_TRUE(std::filesystem::exists(dir.File("fresh.dat")));
    int32_t number = 0;
    outcome = file.Append(MakeListing("X"), number);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_FALSE(outcome.error.empty());
}

TEST(ListingFileTest, TwoProcessesAppendingAtOnceLoseNoEntry) {
    ScratchDir dir;
    const std::string path = dir.File(ListingFileName);
    constexpr int PerProcess = 300;
    auto appender = [&](char node) {
        return [&path, node] {
            // Opened after the fork, so the two processes share no descriptor.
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
    // Asks for one more than the 2 * 300 = 600 expected, so that a surplus record would show.
    ASSERT_TRUE(file.ReadRange(1, 2 * PerProcess + 1, records).Ok());
    std::set<std::string> names;
    for (const ListingRecord& r : records) names.insert(std::string(r.Get(ListingRecord::BbsName)));
    EXPECT_EQ(records.size(), 2u * PerProcess);
    // 600 records alone could hide a repeated entry in place of a lost one; the names A0 to A299
    // and B0 to B299 must all be there.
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
            // No entry has this name, so the removals must drop nothing, and a final count below
            // 200 means an append was lost to a replacement.
            if (!file.RemoveByName("Nobody", removal).Ok()) return false;
        }
        return true;
    });
    EXPECT_EQ(WaitFor(appending), 0);
    EXPECT_EQ(WaitFor(deleting), 0);

    ListingFile file;
    ASSERT_TRUE(file.Open(path).Ok());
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
    // This handle was opened before the removal, yet it must count the file that now stands under
    // the path, where "Keep too" has moved from record 3 to 2.
    EXPECT_EQ(CountOf(reading), 2);
    ListingRecord record;
    ASSERT_TRUE(reading.Read(2, record).Ok());
    EXPECT_EQ(record, MakeListing("Keep too"));

    ASSERT_TRUE(reading.Append(MakeListing("Late"), number).Ok());
    // The append must reach the new file as well, where the other handle then counts it.
    EXPECT_EQ(number, 3);
    EXPECT_EQ(CountOf(deleting), 3);
}
