/*
 * Runs removal by name against real list files in scratch directories. Each test builds a list,
 * through Append or as raw record bytes, removes a name and then reads the path again through a
 * fresh handle, so the result comes from the file and not from the state of the handle that did
 * the removal. Since a removal rewrites the list, the tests also look at what a rewrite can
 * disturb: order, permissions, owner, links, leftover files and the handles already open.
 */
#include "listfile/listing_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "listfile/listing_test_support.h"
#include "tests/support/other_user.h"

namespace {

std::vector<std::string> NamesIn(const std::string& path) {
    ListingFile file;
    std::vector<ListingRecord> records;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(file.Open(path).Ok());
    // The upper bound must stay above the longest list used here, 700 entries, or names would be
    // missing from the result.
    EXPECT_TRUE(file.ReadRange(1, 1000, records).Ok());
    std::vector<std::string> names;
    for (const ListingRecord& r : records) {
        std::string name(r.Get(ListingRecord::BbsName));
        // For an all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

class ListingReplaceTest : public ::testing::Test {
protected:
    // A failed ASSERT in here leaves only Fill, and the calling test goes on.
    void Fill(const std::vector<std::string>& names) {
        ASSERT_TRUE(file.Open(path).Ok());
        for (const std::string& name : names) {
            int32_t number = 0;
            ASSERT_TRUE(file.Append(MakeListing(name), number).Ok());
        }
    }

    // Declared before path, whose initializer uses it; members are initialized in this order.
    ScratchDir dir;
    std::string path = dir.File(ListingFileName);
    ListingFile file;
};

}  // namespace

TEST_F(ListingReplaceTest, RemovesEveryRecordWithExactlyThatName) {
    // "abc" and "ABC D" are near misses: the whole 25-character field is compared, with case, so
    // neither a different case nor a common beginning counts as a match.
    Fill({"ABC", "XYZ", "ABC", "abc", "ABC D"});
    ListingRemoval removal;
    // Passes the name at full stored width, blanks included; the other tests pass it short and
    // rely on RemoveByName to pad it.
    ASSERT_TRUE(file.RemoveByName(MakeListing("ABC").Get(ListingRecord::BbsName), removal).Ok());
    EXPECT_EQ(removal.Kept, 3);
    EXPECT_EQ(removal.Removed, 2);
    EXPECT_EQ(NamesIn(path), (std::vector<std::string>{"XYZ", "abc", "ABC D"}));
    // The list is the only file left, so no work file stays behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{ListingFileName});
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
    // The list must still exist with length zero; file_size would throw if it were gone.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(ListingReplaceTest, ManyRecordsKeepTheirOrder) {
    std::vector<std::string> names, expected;
    // 700 records take three reads of the copy loop, 256 + 256 + 188, so order and write offsets
    // are checked across chunk borders. Numbers divisible by 3 are removed: 234 go and 466 stay.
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

// The work file cannot grow past 150 bytes: the two kept records do not fit.
TEST_F(ListingReplaceTest, FailureLeavesTheDataFileAsItWas) {
    Fill({"One", "Two", "Three"});
    const std::string before = FileBytes(path);
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    // Without this, a write past the size limit would end the process by SIGXFSZ; ignored, the
    // write fails with an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    // Only the soft limit is lowered, so it can be raised again afterwards. Two kept records need
    // 208 bytes, and the list itself, at 312 bytes, is already longer than the limit.
    small.rlim_cur = 150;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ListingRemoval removal;
    const ListingOutcome outcome = file.RemoveByName("One", removal);
    // Restored before any check of the outcome, since the Append below has to write past byte 150.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(outcome.status, ListingStatus::Failed);
    EXPECT_NE(outcome.error.find("Cannot write"), std::string::npos) << outcome.error;
    // A failed removal reports no partial counts.
    EXPECT_EQ(removal.Kept, 0);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{ListingFileName});
    int32_t number = 0;
    EXPECT_TRUE(file.Append(MakeListing("Four"), number).Ok());  // still open and unlocked
    EXPECT_EQ(number, 4);
}

TEST_F(ListingReplaceTest, KeepsTheDataFilePermissions) {
    Fill({"One"});
    std::filesystem::permissions(path, std::filesystem::perms(0664));
    ListingRemoval removal;
    // No entry matches, yet the list is still copied and replaced, so its mode has to be carried
    // over.
    ASSERT_TRUE(file.RemoveByName("Nobody", removal).Ok());
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0664));
}

// Planted where an older door wrote its work file, under the one name all nodes used.
TEST(ListingReplacePlantTest, AFilePlantedAtTheOldWorkNameIsNeverWrittenThrough) {
    const struct {
        const char* what;
        std::function<int(const std::string& work, const std::string& victim)> plant;
        // Whether the victim is created beforehand; when it is not, the test expects it to be
        // still absent at the end.
        bool victimExists;
    } cases[] = {
        {"link to a file", [](auto& work, auto& victim) { return symlink(victim.c_str(), work.c_str()); }, true},
        {"dangling link", [](auto& work, auto& victim) { return symlink(victim.c_str(), work.c_str()); }, false},
        {"hard link", [](auto& work, auto& victim) { return link(victim.c_str(), work.c_str()); }, true},
        {"FIFO", [](auto& work, auto&) { return mkfifo(work.c_str(), 0666); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.File(ListingFileName), victim = dir.File("victim");
        if (c.victimExists) WriteBytes(victim, "VICTIM");
        // Each plant returns the result of its system call, 0 on success.
        ASSERT_EQ(c.plant(dir.File("$TEMP$.DAT"), victim), 0);
        ListingFile file;
        ASSERT_TRUE(file.Open(path).Ok());
        int32_t number = 0;
        ASSERT_TRUE(file.Append(MakeListing("One"), number).Ok());
        ASSERT_TRUE(file.Append(MakeListing("Two"), number).Ok());

        ListingRemoval removal;
        const ListingOutcome outcome = file.RemoveByName("One", removal);
        ASSERT_TRUE(outcome.Ok()) << outcome.error;
        EXPECT_EQ(NamesIn(path), std::vector<std::string>{"Two"});
        // Had the planted link served as the work file and been renamed over the list, the list's
        // path would now be a link.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(dir.Names().size(), c.victimExists ? 3u : 2u);  // the list, the plant and its victim
        // A write through the plant would show as changed bytes in an existing victim, or as a new
        // file at the end of the dangling link.
        if (c.victimExists)
            EXPECT_EQ(FileBytes(victim), "VICTIM");
        else
            EXPECT_FALSE(std::filesystem::exists(victim));
    }
}

// Two nodes' directories name one shared list, by a symbolic or a hard link.
TEST(ListingReplaceShareTest, NodesSharingAListByALinkKeepSharingItAfterADeletion) {
    const struct {
        const char* what;
        std::function<int(const std::string& shared, const std::string& name)> share;
    } cases[] = {
        {"symbolic link", [](auto& shared, auto& name) { return symlink(shared.c_str(), name.c_str()); }},
        {"hard link", [](auto& shared, auto& name) { return link(shared.c_str(), name.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir shared, node1, node2;
        const std::string list = shared.File(ListingFileName);
        WriteBytes(list, std::string(MakeListing("One").bytes, 104) + std::string(MakeListing("Two").bytes, 104));
        ASSERT_EQ(c.share(list, node1.File(ListingFileName)), 0);
        ASSERT_EQ(c.share(list, node2.File(ListingFileName)), 0);
        // Both handles are open before the deletion, so the second one has to cope with a change
        // made through the first.
        ListingFile first, second;
        ASSERT_TRUE(first.Open(node1.File(ListingFileName)).Ok());
        ASSERT_TRUE(second.Open(node2.File(ListingFileName)).Ok());

        ListingRemoval removal;
        const ListingOutcome outcome = first.RemoveByName("One", removal);
        ASSERT_TRUE(outcome.Ok()) << outcome.error;
        int32_t number = 0;
        ASSERT_TRUE(second.Append(MakeListing("Three"), number).Ok());
        // Number 2 shows that the append went after "Two" in the shortened list. Had the deletion
        // replaced only the first node's name, the second would still hold "One" and "Two" and
        // would get 3.
        EXPECT_EQ(number, 2);
        const std::vector<std::string> expected{"Two", "Three"};
        // All three names have to lead to the same contents; a list split in two would differ in
        // at least one of them.
        EXPECT_EQ(NamesIn(list), expected);
        EXPECT_EQ(NamesIn(node1.File(ListingFileName)), expected);
        EXPECT_EQ(NamesIn(node2.File(ListingFileName)), expected);
    }
}

// The node's user may write the list through its group, and may or may not
// write the list's directory.
TEST(ListingReplaceOwnerTest, ADeletionByAnotherUsersNodeKeepsTheListsOwnerAndMode) {
    if (!other_user::Possible()) GTEST_SKIP() << "only root can act as another user";
    // With 0777 the other user may create and rename files beside the list. With 0755 they may
    // not, so a rename cannot put a new list in place and the deletion has to work without one.
    // The trace prints these modes in decimal, as 511 and 493.
    for (const mode_t directoryMode : {0777, 0755}) {
        SCOPED_TRACE(directoryMode);
        ScratchDir dir;
        const std::string path = dir.File(ListingFileName);
        WriteBytes(path, std::string(MakeListing("One").bytes, 104) + std::string(MakeListing("Two").bytes, 104));
        ASSERT_EQ(chmod(dir.File("").c_str(), directoryMode), 0);
        // The list belongs to root, and the other user gets write access only through the group
        // bits of 0664.
        ASSERT_EQ(chown(path.c_str(), 0, other_user::Gid), 0);
        ASSERT_EQ(chmod(path.c_str(), 0664), 0);
        // The callback returns the error text, so an empty string means that both opening and
        // removal worked, and a failure shows its reason.
        EXPECT_EQ(other_user::Run([&] {
                      ListingFile file;
                      ListingOutcome outcome = file.Open(path);
                      ListingRemoval removal;
                      if (outcome.Ok()) outcome = file.RemoveByName("One", removal);
                      return outcome.error;
                  }),
                  "");
        // A file newly made by the other user would carry that user as owner, so owner 0 shows
        // that ownership was kept.
        EXPECT_EQ(other_user::OwnerAndMode(path), "0:65534 664");
        EXPECT_EQ(NamesIn(path), std::vector<std::string>{"Two"});
        EXPECT_EQ(dir.Names(), std::vector<std::string>{ListingFileName});
    }
}
