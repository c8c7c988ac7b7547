// The list shared by nodes on several hosts: what a handle meets when another
// host replaced the list, staged under the library by stale_file_shim.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "listfile/listing_file.h"
#include "listfile/listing_test_support.h"
#include "listfile/stale_file_shim.h"

namespace {

std::string Records(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) bytes += std::string(MakeListing(name).bytes, ListingRecord::Size);
    return bytes;
}

std::vector<std::string> NamesIn(const std::string& path) {
    std::vector<std::string> names;
    const std::string bytes = FileBytes(path);
    for (std::size_t at = 0; at + ListingRecord::Size <= bytes.size(); at += ListingRecord::Size) {
        std::string name = bytes.substr(at, 25);
        names.push_back(name.erase(name.find_last_not_of(' ') + 1));
    }
    return names;
}

struct stat Identity(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st;
}

// Another host deletes "Old 2" from the list: a new file renamed over the path.
void ReplaceElsewhere(const ScratchDir& dir, const std::string& path) {
    const std::string work = dir.File("elsewhere");
    WriteBytes(work, Records({"Old 1", "Old 3"}));
    ASSERT_EQ(std::rename(work.c_str(), path.c_str()), 0);
}

class StaleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(path, Records({"Old 1", "Old 2", "Old 3"}));
        ASSERT_TRUE(file.Open(path).Ok());
    }
    void TearDown() override { stale_file_shim::Reset(); }

    ScratchDir dir;
    std::string path = dir.File(ListingFileName);
    ListingFile file;
};

// Each operation, done by a handle whose list another host has replaced;
// what the list must hold afterwards.
struct Operation {
    const char* what;
    std::function<ListingOutcome(ListingFile&)> run;
    std::vector<std::string> after;
};

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations{
        {"count",
         [](ListingFile& f) {
             int32_t count = 0;
             ListingOutcome outcome = f.Count(count);
             if (outcome.Ok() && count != 2) outcome = {ListingStatus::Failed, "counted " + std::to_string(count)};
             return outcome;
         },
         {"Old 1", "Old 3"}},
        {"read",
         [](ListingFile& f) {
             ListingRecord record;
             ListingOutcome outcome = f.Read(2, record);
             if (outcome.Ok() && !(record == MakeListing("Old 3"))) outcome = {ListingStatus::Failed, "read another record"};
             return outcome;
         },
         {"Old 1", "Old 3"}},
        {"append",
         [](ListingFile& f) {
             int32_t number = 0;
             ListingOutcome outcome = f.Append(MakeListing("Late"), number);
             if (outcome.Ok() && number != 3) outcome = {ListingStatus::Failed, "added as " + std::to_string(number)};
             return outcome;
         },
         {"Old 1", "Old 3", "Late"}},
        {"rewrite",
         [](ListingFile& f) {
             int32_t n = 3;  // read as record 3 before the deletion elsewhere
             ListingOutcome outcome = f.Rewrite(n, MakeListing("Old 3"), MakeListing("New 3"));
             if (outcome.Ok() && n != 2) outcome = {ListingStatus::Failed, "rewrote record " + std::to_string(n)};
             return outcome;
         },
         {"Old 1", "New 3"}},
        {"remove",
         [](ListingFile& f) {
             ListingRemoval removal;
             ListingOutcome outcome = f.RemoveByName("Old 1", removal);
             if (outcome.Ok() && (removal.Kept != 1 || removal.Removed != 1))
                 outcome = {ListingStatus::Failed, "kept " + std::to_string(removal.Kept)};
             return outcome;
         },
         {"Old 3"}},
    };
    return operations;
}

// Runs op on a handle whose list another host replaced meanwhile, with the
// client's cached name still showing the old file, whose descriptors fail
// with staleError unless it is 0; what op returned.
ListingOutcome AfterAReplacementElsewhere(const Operation& op, int staleError, const ScratchDir& dir) {
    const std::string path = dir.File(ListingFileName);
    WriteBytes(path, Records({"Old 1", "Old 2", "Old 3"}));
    ListingFile file;
    ListingOutcome outcome = file.Open(path);
    if (!outcome.Ok()) return outcome;
    const struct stat old = Identity(path);
    stale_file_shim::CacheName(path);
    ReplaceElsewhere(dir, path);
    if (staleError != 0) stale_file_shim::GoStale(old, staleError);
    outcome = op.run(file);
    stale_file_shim::Reset();
    return outcome;
}

}  // namespace

// The old file's descriptors keep working (a client that cached the name): the
// old stat-based check took the cached name for current and wrote into the
// unlinked file.
TEST(StaleFileCachedNameTest, EveryChangeReachesTheFileThePathNamesNow) {
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.what);
        ScratchDir dir;
        const ListingOutcome outcome = AfterAReplacementElsewhere(op, 0, dir);
        // Unlocked reads may serve the cached old file; every write must reach the new one.
        if (op.after != std::vector<std::string>{"Old 1", "Old 3"}) {
            ASSERT_TRUE(outcome.Ok()) << outcome.error;
        }
        EXPECT_EQ(NamesIn(dir.File(ListingFileName)), op.after);
    }
}

TEST(StaleFileHandleTest, EveryOperationReopensTheListAndGoesOn) {
    for (const int error : {ESTALE, ENOENT}) {
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(std::string(op.what) + " after " + std::strerror(error));
            ScratchDir dir;
            const ListingOutcome outcome = AfterAReplacementElsewhere(op, error, dir);
            EXPECT_TRUE(outcome.Ok()) << outcome.error;
            EXPECT_EQ(NamesIn(dir.File(ListingFileName)), op.after);
        }
    }
}

TEST_F(StaleFileTest, ANameThatFailsForAMomentIsWaitedFor) {
    const struct {
        const char* what;
        bool handleStale;
        int error;
    } cases[] = {
        {"missing name", false, ENOENT},
        {"stale handle and name", true, ESTALE},
    };
    std::vector<std::string> expected{"Old 1", "Old 2", "Old 3"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.handleStale) {
            const struct stat old = Identity(path);
            WriteBytes(dir.File("elsewhere"), FileBytes(path));
            ASSERT_EQ(std::rename(dir.File("elsewhere").c_str(), path.c_str()), 0);
            stale_file_shim::GoStale(old);
        }
        stale_file_shim::FailLookups(path, 3, c.error);
        int32_t number = 0;
        const ListingOutcome outcome = file.Append(MakeListing(c.what), number);
        stale_file_shim::Reset();
        ASSERT_TRUE(outcome.Ok()) << outcome.error;
        expected.push_back(c.what);
        EXPECT_EQ(NamesIn(path), expected);
    }
}

// A list that stays unreachable ends the operation with a message, after
// a bounded number of retries, with nothing written.
TEST_F(StaleFileTest, AListThatStaysGoneIsAFailureNamingTheFile) {
    const struct {
        const char* what;
        std::function<void()> fault;
        const char* error;
    } cases[] = {
        {"missing name", [&] { stale_file_shim::FailLookups(path, 1000, ENOENT); }, "No such file or directory"},
        {"stale for good", [&] { stale_file_shim::GoStale(Identity(path)); }, "Stale file handle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        int32_t number = 0;
        const ListingOutcome outcome = file.Append(MakeListing("Late"), number);
        stale_file_shim::Reset();
        EXPECT_EQ(outcome.status, ListingStatus::Failed);
        EXPECT_NE(outcome.error.find(path), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
        EXPECT_EQ(NamesIn(path), (std::vector<std::string>{"Old 1", "Old 2", "Old 3"}));
    }
}
