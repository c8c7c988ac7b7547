#include "listfile/listing_addresses.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "listfile/listing_file.h"
#include "listfile/listing_test_support.h"
#include "tests/support/other_user.h"

namespace {

std::string NameOf(const ListingRecord& record) {
    std::string name(record.Get(ListingRecord::BbsName));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// The address the tests give the entry named name: it names the entry, so
// that an address on the wrong entry shows.
std::string AddressFor(const std::string& name) {
    std::string host;
    for (const char c : name) host += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c == ' ' ? '-' : c;
    return host + ".example";
}

// Each entry's name and the address a reader of the list sees on it ("" for none).
std::vector<std::pair<std::string, std::string>> Shown(const std::string& path) {
    ListingFile file;
    std::vector<ListingRecord> records;
    EXPECT_TRUE(file.Open(path, ListingAccess::ReadOnly).Ok());
    EXPECT_TRUE(file.ReadRange(1, 100000, records).Ok());
    std::vector<StoredAddress> addresses;
    EXPECT_TRUE(ReadListAddresses(path, records, addresses).Ok());
    std::vector<std::pair<std::string, std::string>> shown;
    for (std::size_t i = 0; i < records.size(); ++i) shown.emplace_back(NameOf(records[i]), addresses[i].address);
    return shown;
}

// Entries whose address belongs to another entry.
std::vector<std::string> WrongAddresses(const std::string& path) {
    std::vector<std::string> wrong;
    for (const auto& [name, address] : Shown(path))
        if (!address.empty() && address != AddressFor(name)) wrong.push_back(name + " shows " + address);
    return wrong;
}

std::string Records(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) bytes += std::string(MakeListing(name).bytes, ListingRecord::Size);
    return bytes;
}

class ListingAddressesTest : public ::testing::Test {
protected:
    void Add(const std::string& name, bool withAddress = true) {
        int32_t number = 0;
        ASSERT_TRUE(file.Append(MakeListing(name), number, withAddress ? AddressFor(name) : "").Ok());
    }
    void Fill(const std::vector<std::string>& names) {
        ASSERT_TRUE(file.Open(path).Ok());
        for (const std::string& name : names) Add(name);
    }
    // Lines in the address file after its first.
    std::size_t StoredLines() const {
        std::vector<StoredAddress> stored;
        EXPECT_TRUE(ReadAddressFile(addressPath, stored).Ok());
        return stored.size();
    }

    ScratchDir dir;
    std::string path = dir.File(ListingFileName);
    std::string addressPath = dir.File(AddressFileName);
    ListingFile file;
};

}  // namespace

TEST_F(ListingAddressesTest, AnAddressFollowsItsEntryThroughChangesAndDeletions) {
    Fill({"Alpha", "Gone", "Gamma"});
    Add("Plain", false);
    EXPECT_EQ(FileBytes(path).size(), 4 * ListingRecord::Size);  // the list keeps its records only

    int32_t n = 3;
    ListingRecord changed = MakeListing("Gamma", "555-0199");
    ASSERT_TRUE(file.Rewrite(n, MakeListing("Gamma"), changed).Ok());
    ListingRemoval removal;
    ASSERT_TRUE(file.RemoveByName(MakeListing("Gone").Get(ListingRecord::BbsName), removal).Ok());
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Shown(path), (Rows{{"Alpha", "alpha.example"}, {"Gamma", "gamma.example"}, {"Plain", ""}}));
    EXPECT_EQ(StoredLines(), 2u);

    n = 3;
    ASSERT_TRUE(file.SetAddress(n, MakeListing("Plain"), "ssh://plain.example").Ok());
    n = 1;
    ASSERT_TRUE(file.SetAddress(n, MakeListing("Alpha"), "").Ok());
    EXPECT_EQ(Shown(path), (Rows{{"Alpha", ""}, {"Gamma", "gamma.example"}, {"Plain", "ssh://plain.example"}}));
    n = 1;
    EXPECT_EQ(file.SetAddress(n, MakeListing("Alpha", "changed meanwhile"), "x.example").status, ListingStatus::Changed);
}

TEST_F(ListingAddressesTest, AListEditedWithoutTheAddressFileShowsNoAddressOnAnotherEntry) {
    Fill({"One", "Two", "Twin", "Twin", "Three"});
    // The second Twin gets another address, so that the two can be told apart.
    int32_t n = 4;
    ASSERT_TRUE(file.SetAddress(n, MakeListing("Twin"), "twin-b.example").Ok());
    file.Close();
    const std::string addresses = FileBytes(addressPath);
    using Rows = std::vector<std::pair<std::string, std::string>>;

    // Removed by another program: the entries that move keep their addresses
    // where their contents are found once; of the identical twins, only the
    // one standing at a stored place shows that place's address.
    WriteBytes(path, Records({"Two", "Twin", "Twin", "Three"}));
    EXPECT_EQ(Shown(path), (Rows{{"Two", "two.example"}, {"Twin", ""}, {"Twin", "twin.example"}, {"Three", "three.example"}}));

    // Reordered: the twins swapped places show what stands at their places.
    WriteBytes(path, Records({"Three", "Twin", "One", "Twin", "Two"}));
    EXPECT_EQ(Shown(path),
              (Rows{{"Three", "three.example"}, {"Twin", ""}, {"One", "one.example"}, {"Twin", "twin-b.example"}, {"Two", "two.example"}}));

    // Replaced by another list: none of its entries shows an address.
    WriteBytes(path, Records({"Other", "Lists"}));
    EXPECT_EQ(Shown(path), (Rows{{"Other", ""}, {"Lists", ""}}));
    EXPECT_EQ(FileBytes(addressPath), addresses);

    // The next rewrite of the address file drops what matches nothing.
    ASSERT_TRUE(file.Open(path).Ok());
    Add("New");
    EXPECT_EQ(StoredLines(), 1u);
    EXPECT_EQ(Shown(path), (Rows{{"Other", ""}, {"Lists", ""}, {"New", "new.example"}}));
}

TEST_F(ListingAddressesTest, MalformedLinesAreIgnoredAndDroppedAtTheNextRewrite) {
    Fill({"Kept"});
    const std::string good = FileBytes(addressPath);
    const std::string line = good.substr(good.find('\n') + 1);
    std::string bad = line;
    bad.replace(bad.find("kept.example"), 12, "kept example");
    std::string badPosition = "0" + line.substr(line.find('\t'));
    WriteBytes(addressPath, good + bad + badPosition + "garbage\r\n" + line.substr(0, 40) + "\n");
    EXPECT_EQ(StoredLines(), 1u);
    EXPECT_EQ(Shown(path), (std::vector<std::pair<std::string, std::string>>{{"Kept", "kept.example"}}));
    Add("After");
    EXPECT_EQ(StoredLines(), 2u);

    WriteBytes(addressPath, "not an address file\r\n" + line);
    EXPECT_EQ(StoredLines(), 0u);
}

TEST_F(ListingAddressesTest, CheckResultsLandOnlyOnTheAddressTheyWereMadeFor) {
    Fill({"Up", "Moved", "Readdressed"});
    std::vector<ListingRecord> records;
    ASSERT_TRUE(file.ReadRange(1, 10, records).Ok());
    std::vector<StoredAddress> checked;
    ASSERT_TRUE(ReadListAddresses(path, records, checked).Ok());
    for (StoredAddress& entry : checked) {
        entry.check.lastAnswer = entry.check.lastAttempt = 100;
        entry.check.banner = "Welcome";
    }

    // Meanwhile another node changes one entry's address.
    int32_t n = 3;
    ASSERT_TRUE(file.SetAddress(n, MakeListing("Readdressed"), "elsewhere.example").Ok());
    ASSERT_TRUE(file.RecordChecks(checked).Ok());
    ASSERT_TRUE(file.ReadRange(1, 10, records).Ok());
    std::vector<StoredAddress> now;
    ASSERT_TRUE(ReadListAddresses(path, records, now).Ok());
    EXPECT_EQ(now[0].check.banner, "Welcome");
    EXPECT_EQ(now[1].check.lastAnswer, 100);
    EXPECT_EQ(now[2].address, "elsewhere.example");
    EXPECT_EQ(now[2].check, AddressCheck{});
}

TEST_F(ListingAddressesTest, TheAddressFileTakesTheListsOwnerGroupAndMode) {
    ASSERT_TRUE(file.Open(path).Ok());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (other_user::Possible()) {
        ASSERT_EQ(chown(path.c_str(), other_user::Uid, other_user::Gid), 0);
    }
    Add("Owned");
    EXPECT_EQ(other_user::OwnerAndMode(addressPath), other_user::OwnerAndMode(path));

    // Through a link to a list elsewhere, the address file is beside the list itself.
    ScratchDir node;
    const std::string link = node.File(ListingFileName);
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ListingFile viaLink;
    ASSERT_TRUE(viaLink.Open(link).Ok());
    int32_t number = 0;
    ASSERT_TRUE(viaLink.Append(MakeListing("Linked"), number, "linked.example").Ok());
    EXPECT_FALSE(std::filesystem::exists(node.File(AddressFileName)));
    EXPECT_EQ(Shown(path).back(), (std::pair<std::string, std::string>{"Linked", "linked.example"}));
}

TEST_F(ListingAddressesTest, TwoNodesAddingChangingAndDeletingAtOncePutNoAddressOnTheWrongEntry) {
    ASSERT_TRUE(file.Open(path).Ok());
    file.Close();
    constexpr int Rounds = 60;
    auto node = [&](char id) {
        return [&path = path, id] {
            ListingFile mine;
            if (!mine.Open(path).Ok()) return false;
            for (int i = 0; i < Rounds; ++i) {
                const std::string name = std::string(1, id) + std::to_string(i);
                int32_t number = 0;
                if (!mine.Append(MakeListing(name), number, AddressFor(name)).Ok()) return false;
                // Rename the entry: its address must now name the new name.
                ListingRecord changed = MakeListing(name + "x");
                int32_t n = number;
                if (!mine.Rewrite(n, MakeListing(name), changed).Ok()) return false;
                if (!mine.SetAddress(n, changed, AddressFor(name + "x")).Ok()) return false;
                if (i % 3 == 2) {
                    ListingRemoval removal;
                    const std::string gone = std::string(1, id) + std::to_string(i - 1) + "x";
                    if (!mine.RemoveByName(MakeListing(gone).Get(ListingRecord::BbsName), removal).Ok()) return false;
                }
            }
            return true;
        };
    };
    const pid_t a = Spawn(node('A'));
    const pid_t b = Spawn(node('B'));
    EXPECT_EQ(WaitFor(a), 0);
    EXPECT_EQ(WaitFor(b), 0);

    const auto shown = Shown(path);
    EXPECT_EQ(shown.size(), 2u * (Rounds - Rounds / 3));
    for (const auto& [name, address] : shown) EXPECT_EQ(address, AddressFor(name)) << name;
    EXPECT_EQ(StoredLines(), shown.size());
}

TEST_F(ListingAddressesTest, KillingADeletionAtAnyPointLeavesNoAddressOnTheWrongEntry) {
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back("Board " + std::to_string(i));
    Fill(names);
    file.Close();
    // Each round kills a node deleting and adding again, a little later each
    // time; whatever it was doing, the list and its addresses must agree.
    for (int round = 0; round < 25; ++round) {
        const pid_t deleting = Spawn([&] {
            ListingFile mine;
            if (!mine.Open(path).Ok()) return false;
            for (int i = 0;; ++i) {
                const std::string name = "Board " + std::to_string(i % 400);
                ListingRemoval removal;
                if (!mine.RemoveByName(MakeListing(name).Get(ListingRecord::BbsName), removal).Ok()) return false;
                int32_t number = 0;
                if (!mine.Append(MakeListing(name), number, AddressFor(name)).Ok()) return false;
            }
        });
        const timespec pause{0, 1000000L * (round % 10) + 200000L};
        nanosleep(&pause, nullptr);
        ASSERT_EQ(kill(deleting, SIGKILL), 0);
        EXPECT_EQ(WaitFor(deleting), -1);  // killed, not ended by a failure
        EXPECT_EQ(WrongAddresses(path), std::vector<std::string>{}) << "round " << round;
    }
    // An entry no deletion touched keeps its address.
    const auto shown = Shown(path);
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<std::string, std::string>{"Board 399", "board-399.example"}),
              shown.end());
}
