/*
 * Runs ImportEntries against real list files in scratch directories and reads the results back
 * through a separately opened ListingFile. The cases cover which entries count as the same board,
 * what is stored of each field, and the two failures: a list open for reading only, and an address
 * file that cannot be written. The last one runs in a child process, because it lowers a limit of
 * the whole process.
 */
#include "door/list_import.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "listfile/listing_test_support.h"

namespace {

// The address stays empty, so these entries are told apart by name and phone number unless a test
// sets one.
SharedEntry Entry(const std::string& name, const std::string& phone, const std::string& by = "") {
    SharedEntry entry;
    entry.name = name;
    entry.phone = phone;
    entry.enteredBy = by;
    return entry;
}

// Opens the file anew, so the tests see what was written and not what the importing object holds.
// EXPECT is used because the ASSERT macros need a function returning void.
std::vector<ListingRecord> Records(const std::string& path) {
    ListingFile file;
    std::vector<ListingRecord> records;
    EXPECT_TRUE(file.Open(path).Ok());
    EXPECT_TRUE(file.ReadRange(1, 1000, records).Ok());
    return records;
}

}  // namespace

TEST(ListImportTest, AddsNewBoardsAndSkipsThoseTheListOrTheFileAlreadyHolds) {
    ScratchDir dir;
    const std::string path = dir.File("tarvell.dat");
    // Starts the list with one raw 104-byte record and no address.
    WriteBytes(path, std::string(MakeListing("Harbour Light", "555-0100").bytes, 104));
    ListingFile list;
    ASSERT_TRUE(list.Open(path).Ok());
    // Six entries: the first matches the stored record, the second Night Owl matches the first
    // one, and the blank name is refused, which leaves three to add.
    const std::vector<SharedEntry> entries = {
        Entry("Harbour Light", "555-0100"),      // already listed
        Entry("Harbour Light", "555-0199"),      // same name, another number: another board
        Entry("Night Owl", "555-0142", "Lou"),   //
        Entry("Night Owl", "555-0142", "Ada"),   // repeated in the file
        Entry("   ", "555-0000"),                // no name
        Entry("An Exceedingly Long Board Name Indeed", "1-800-555-0100-x"),
    };
    ImportCounts counts;
    ASSERT_TRUE(ImportEntries(list, entries, "Ada Quill", counts).Ok());
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.alreadyListed, 1);
    EXPECT_EQ(counts.repeated, 1);
    EXPECT_EQ(counts.unnamed, 1);
    EXPECT_EQ(ImportSummary(counts),
              "added 3 boards, skipped 3 (1 already in the list, 1 repeated in the file, 1 without a name)");

    const std::vector<ListingRecord> records = Records(path);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].Get(ListingRecord::PhoneNumber), "555-0199    ");
    // The field is 30 characters wide: 9 for the name and 21 blanks, or 3 and 27 for Lou below.
    EXPECT_EQ(records[1].Get(ListingRecord::EnteredBy), "Ada Quill" + std::string(21, ' '));  // the sysop's
    EXPECT_EQ(records[2].Get(ListingRecord::EnteredBy), "Lou" + std::string(27, ' '));        // kept
    EXPECT_EQ(records[3].Get(ListingRecord::BbsName), "An Exceedingly Long Board");           // cut to 25
    // The first 12 of the number's 16 characters.
    EXPECT_EQ(records[3].Get(ListingRecord::PhoneNumber), "1-800-555-01");

    // The same file again adds nothing.
    ASSERT_TRUE(ImportEntries(list, entries, "Ada Quill", counts).Ok());
    EXPECT_EQ(counts.added, 0);
    // Both Night Owl entries now match the stored record, so the second one counts as already
    // listed and no longer as repeated: 6 entries less the unnamed one.
    EXPECT_EQ(counts.alreadyListed, 5);
    EXPECT_EQ(Records(path).size(), 4u);
}

TEST(ListImportTest, ControlCharactersInAnImportedTextAreNotStored) {
    ScratchDir dir;
    ListingFile list;
    ASSERT_TRUE(list.Open(dir.File("tarvell.dat")).Ok());
    SharedEntry entry = Entry("Evil\x1B[2JBoard", "555");
    entry.comments = "line\r\nbreak";
    ImportCounts counts;
    ASSERT_TRUE(ImportEntries(list, {entry}, "Ada Quill", counts).Ok());
    const std::vector<ListingRecord> records = Records(dir.File("tarvell.dat"));
    ASSERT_EQ(records.size(), 1u);
    // Only the escape byte goes; the printable "[2J" after it stays. That makes 12 characters and
    // the first padding blank.
    EXPECT_EQ(records[0].Get(ListingRecord::BbsName).substr(0, 13), "Evil[2JBoard ");
    // The carriage return and line feed are dropped without a blank in their place.
    EXPECT_EQ(records[0].Get(ListingRecord::Comments).substr(0, 10), "linebreak ");
}

TEST(ListImportTest, AReadOnlyListIsAnErrorAndCountsNothing) {
    ScratchDir dir;
    const std::string path = dir.File("tarvell.dat");
    WriteBytes(path, "");
    ListingFile list;
    ASSERT_TRUE(list.Open(path, ListingAccess::ReadOnly).Ok());
    ImportCounts counts;
    // Opening the list succeeded, so the refusal has to come from the append itself.
    const ListingOutcome outcome = ImportEntries(list, {Entry("A", "1")}, "Ada Quill", counts);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find("reading only"), std::string::npos) << outcome.error;
    EXPECT_EQ(counts.added, 0);
}

TEST(ListImportTest, ABoardWithAnAddressIsTheSameBoardOnlyAtTheSameAddress) {
    ScratchDir dir;
    const std::string path = dir.File("tarvell.dat");
    ListingFile list;
    ASSERT_TRUE(list.Open(path).Ok());
    int32_t number = 0;
    ASSERT_TRUE(list.Append(MakeListing("Harbour Light", ""), number, "bbs.example.org").Ok());
    // moved is copied before same gets its address, so each receives its own below. none has
    // neither address nor phone number, and its key ends in "#" and blanks, which differs from the
    // stored board's key with "@".
    SharedEntry same = Entry("Harbour Light", "555-0100"), moved = same, none = Entry("Harbour Light", "");
    same.address = "bbs.example.org";
    moved.address = "ssh://bbs.example.org";
    moved.check.lastAttempt = moved.check.lastAnswer = 1798859045;
    ImportCounts counts;
    ASSERT_TRUE(ImportEntries(list, {same, moved, none}, "Ada Quill", counts).Ok());
    EXPECT_EQ(counts.alreadyListed, 1);
    EXPECT_EQ(counts.added, 2);
    const std::vector<ListingRecord> records = Records(path);
    std::vector<StoredAddress> addresses;
    ASSERT_TRUE(ReadListAddresses(path, records, addresses).Ok());
    // One address per record, in record order, with an empty one for the board that has none.
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].address, "bbs.example.org");
    EXPECT_EQ(addresses[1].address, "ssh://bbs.example.org");
    EXPECT_EQ(addresses[1].check, moved.check);
    EXPECT_EQ(addresses[2].address, "");
}

TEST(ListImportTest, AnAddressFileThatCannotBeWrittenLeavesTheRecordsAddedAndSaysSo) {
    ScratchDir dir;
    const std::string path = dir.File("tarvell.dat");
    // Empties the stdio buffers before the fork, so the child holds no copy of pending output that
    // could be written twice.
    std::fflush(nullptr);
    // The lowered file size limit would otherwise stay in force for the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        // The record fits under the limit, the address file's line does not.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process. The 104-byte record stays below 200.
        const rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        ListingFile list;
        SharedEntry entry = Entry("Harbour Light", "");
        entry.address = "bbs.example.org";
        ImportCounts counts;
        // If the list cannot be opened, the default outcome is not Failed, so the child still
        // exits with 1.
        const ListingOutcome outcome =
            list.Open(path).Ok() ? ImportEntries(list, {entry}, "Ada Quill", counts) : ListingOutcome{};
        // _exit leaves without running the exit handlers copied from the test program; the verdict
        // travels in the exit status.
        _exit(outcome.status == ListingStatus::Failed && outcome.error.starts_with("Added, but ") && counts.added == 1
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The record outlives the failure, while no partly written address file remains.
    EXPECT_EQ(Records(path).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("tarvell.adr")));
}
