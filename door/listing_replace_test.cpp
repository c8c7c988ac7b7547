/*
 * Runs RemoveByName on real files in a scratch directory. The fixture's Fill appends one record
 * for each name, a test removes one name, and the outcome is then read from the reported counts,
 * the file on disk or the names NamesIn finds. NamesIn opens a second handle, so it sees what the
 * path names after the replacement and not what the first handle still holds.
 */
#include "door/listing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/listing_test_support.h"

namespace {

// Reads at most 1000 records, which covers the largest list here: 466 names kept out of 700.
std::vector<std::string> NamesIn(const std::string& path) {
    ListingFile file;
    std::vector<ListingRecord> records;
    EXPECT_TRUE(file.Open(path).Ok());
    EXPECT_TRUE(file.ReadRange(1, 1000, records).Ok());
    std::vector<std::string> names;
    for (const ListingRecord& r : records) {
        std::string name(r.Get(ListingRecord::BbsName));
        // Cuts the blanks at the end of the field. For a field of blanks alone the search gives
        // npos, npos + 1 is 0, and the whole name is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

class ListingReplaceTest : public ::testing::Test {
protected:
    void Fill(const std::vector<std::string>& names) {
        ASSERT_TRUE(file.Open(path).Ok());
        for (const std::string& name : names) {
            int32_t number = 0;
            ASSERT_TRUE(file.Append(MakeListing(name), number).Ok());
        }
    }

    // The order matters: path and work are built from dir, and file, declared last, is destroyed
    // before the directory is.
    ScratchDir dir;
    std::string path = dir.File(ListingFileName);
    std::string work = dir.File(ListingWorkFileName);
    ListingFile file;
};

}  // namespace

TEST_F(ListingReplaceTest, RemovesEveryRecordWithExactlyThatName) {
    Fill({"ABC", "XYZ", "ABC", "abc", "ABC D"});
    ListingRemoval removal;
    // The name is passed here as a record's field holds it, elsewhere as plain text. RemoveByName
    // puts either through a record of its own before comparing.
    ASSERT_TRUE(file.RemoveByName(MakeListing("ABC").Get(ListingRecord::BbsName), removal).Ok());
    EXPECT_EQ(removal.Kept, 3);
    EXPECT_EQ(removal.Removed, 2);
    EXPECT_EQ(NamesIn(path), (std::vector<std::string>{"XYZ", "abc", "ABC D"}));
    EXPECT_FALSE(std::filesystem::exists(work));
    int32_t count = 0;
    ASSERT_TRUE(file.Count(count).Ok());  // the handle is on the new file
    EXPECT_EQ(count, 3);
}

TEST_F(ListingReplaceTest, RemovingTheOnlyEntryLeavesAnEmptyFile) {
    Fill({"Solo"});
    ListingRemoval removal;
    ASSERT_TRUE(file.RemoveByName("Solo", removal).Ok());
    EXPECT_EQ(removal.Kept, 0);
    EXPECT_EQ(removal.Removed, 1);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(ListingReplaceTest, LeftoverWorkFileAddsNoStaleRecords) {
    std::string stale;
    // Five old records are more than the one kept, so without the truncation some would follow
    // "One" in the new file.
    for (int i = 0; i < 5; ++i) stale += std::string(MakeListing("Stale").bytes, ListingRecord::Size);
    WriteBytes(work, stale);
    Fill({"One", "Two"});
    ListingRemoval removal;
    ASSERT_TRUE(file.RemoveByName("Two", removal).Ok());
    EXPECT_EQ(NamesIn(path), std::vector<std::string>{"One"});
}

TEST_F(ListingReplaceTest, ManyRecordsKeepTheirOrder) {
    std::vector<std::string> names, expected;
    // 700 records take three reads of 256, 256 and 188. The first read keeps 170 of its 256, so
    // the second write must start at record 171 and not at 257.
    for (int i = 0; i < 700; ++i) {
        names.push_back(i % 3 == 0 ? "Gone" : "Board " + std::to_string(i));
        if (i % 3 != 0) expected.push_back(names.back());
    }
    Fill(names);
    ListingRemoval removal;
    ASSERT_TRUE(file.RemoveByName("Gone", removal).Ok());
    EXPECT_EQ(removal.Kept, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(NamesIn(path), expected);
}

TEST_F(ListingReplaceTest, FailureLeavesTheDataFileAsItWas) {
    Fill({"One", "Two"});
    const std::string before = FileBytes(path);
    std::filesystem::create_directory(work);  // the work file cannot be created
    ListingRemoval removal;
    const ListingOutcome outcome = file.RemoveByName("One", removal);
    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find(ListingWorkFileName), std::string::npos) << outcome.error;
    EXPECT_EQ(FileBytes(path), before);
    int32_t number = 0;
    EXPECT_TRUE(file.Append(MakeListing("Three"), number).Ok());  // still open and unlocked
    EXPECT_EQ(number, 3);
}

TEST_F(ListingReplaceTest, KeepsTheDataFilePermissions) {
    Fill({"One"});
    std::filesystem::permissions(path, std::filesystem::perms(0664));
    ListingRemoval removal;
    // No record matches, yet the file is still replaced. The work file is created with 0600, so
    // 0664 can only come from the mode copied over.
    ASSERT_TRUE(file.RemoveByName("Nobody", removal).Ok());
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0664));
}
