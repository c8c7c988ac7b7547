// Internet addresses in the real door: typed when adding, changed and
// cleared, and shown under their entries with the last check's result.
#include <cstring>

#include "listfile/listing_addresses.h"
#include "tests/door_test_support.h"

namespace door_test {
namespace {

// Also counted on the screen, to tell a repeated question from the first one.
constexpr const char* AddressQuestion = "Internet address (host or host:port, Enter for none)?";
// Noon UTC of a day: the same day in every time zone the door may run in.
constexpr int64_t Jan2 = 1798891200;  // 2027-01-02
// In seconds, like the times of a check.
constexpr int64_t Day = 24 * 60 * 60;

// Prepares a list with an address file beside it, runs the door on both and reads the address file
// back to see what the door stored.
class DoorAddressTest : public DoorTest {
protected:
    // Writes the list and an address file giving entries[i] addresses[i].
    void WriteListWithAddresses(const std::vector<Entry>& entries, const std::vector<StoredAddress>& addresses) {
        WriteList(entries);
        std::vector<StoredAddress> stored = addresses;
        // There may be fewer addresses than entries, and the entries left over have none; more
        // addresses than entries would read past the list.
        for (std::size_t i = 0; i < stored.size(); ++i) {
            // Each address carries a copy of its entry's record and its position counted from 1,
            // which tie it to that entry. The copy must therefore match the list byte for byte.
            std::memcpy(stored[i].record.bytes, entries[i].Bytes().data(), ListingRecord::Size);
            stored[i].position = static_cast<int32_t>(i + 1);
        }
        WriteFile(AddressFileName, AddressFileText(stored));
    }
    // Times are seconds since 1970, and 0 means it never happened.
    static StoredAddress Checked(const std::string& address, int64_t lastAnswer, int64_t lastAttempt,
                                 int64_t failingSince = 0) {
        StoredAddress stored;
        stored.address = address;
        stored.check.lastAnswer = lastAnswer;
        stored.check.lastAttempt = lastAttempt;
        stored.check.failingSince = failingSince;
        // An attempt later than the last answer means that the latest check failed. Two equal
        // times are a success or, when both are 0, no check at all, and leave the failure empty.
        if (lastAttempt != lastAnswer) stored.check.failure = CheckFailure::Refused;
        return stored;
    }
    // The address file's lines as they are now.
    std::vector<StoredAddress> StoredNow() const {
        std::vector<StoredAddress> stored;
        EXPECT_TRUE(ReadAddressFile(Path(AddressFileName), stored).Ok());
        return stored;
    }
    void ListAll() {
        ChooseFromMenu("1");
        ASSERT_TRUE(Screen().WaitForText("Type BBS Name to Search for"));
        // An empty search text lists every entry.
        Answer("");
    }
};

TEST_F(DoorAddressTest, AddingAsksForTheAddressAndRefusesWhatIsNotOne) {
    WriteList(Named({"Existing"}));
    LogIn();
    ChooseFromMenu("2");
    for (const char* answer : {"Night Harbor", "555-0123", "", "", ""}) {
        // These five questions are not checked by their text, so a short silence on the screen
        // stands for the door being ready for the next answer.
        Screen().WaitForQuiet(0.05);
        Answer(answer);
    }
    ASSERT_TRUE(Screen().WaitForText(AddressQuestion));
    Answer("http://night.example");
    ASSERT_TRUE(Screen().WaitForText("Sorry, only telnet://, ssh:// and rlogin:// addresses can be kept."));
    // The first question is still on the screen and would satisfy a plain wait for its text at
    // once, so the test waits for the second copy.
    ASSERT_TRUE(Screen().WaitUntil([&] { return Occurrences(AddressQuestion) == 2; }, 10)) << Screen().Text();
    Answer("night.example:99999");
    ASSERT_TRUE(Screen().WaitForText("Sorry, the port must be a number from 1 to 65535."));
    ASSERT_TRUE(Screen().WaitUntil([&] { return Occurrences(AddressQuestion) == 3; }, 10));
    // The scheme is recognised in capitals and left out of the stored address, while the host
    // keeps its spelling and the port stays.
    Answer("TELNET://Night.Example:2323");
    ASSERT_TRUE(WaitForMenu());

    EXPECT_EQ(ReadFile("tarvell.dat").size(), 2u * 104);  // the list keeps its records only
    const std::vector<StoredAddress> stored = StoredNow();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].address, "Night.Example:2323");
    // The new entry is the second record of the list, although it is the first line of the address
    // file.
    EXPECT_EQ(stored[0].position, 2);
    EXPECT_EQ(std::string(stored[0].record.bytes, 25), Field("Night Harbor", 25));

    ListAll();
    ASSERT_TRUE(Screen().WaitForText(PausePrompt));
    EXPECT_EQ(Screen().Row(3).substr(0, 8), "Existing");
    EXPECT_EQ(Screen().Row(4).substr(0, 12), "Night Harbor");
    EXPECT_EQ(Screen().Row(5), "  Night.Example:2323");  // no check yet: the address alone
}

TEST_F(DoorAddressTest, TheSecondRowTellsTheLastCheck) {
    // Five addresses for six entries, so Plain has none. The first was answered at its latest
    // check, the next two failed after earlier answers, the fourth has never answered and the
    // fifth has not been checked.
    WriteListWithAddresses(Named({"Up", "Down Lately", "Down Long", "Never Answered", "Unchecked", "Plain"}),
                           {Checked("up.example", Jan2, Jan2), Checked("lately.example", Jan2 - 5 * Day, Jan2, Jan2 - 4 * Day),
                            Checked("ssh://long.example", Jan2 - 40 * Day, Jan2, Jan2 - 39 * Day),
                            Checked("never.example:2323", 0, Jan2, Jan2 - 31 * Day), Checked("unchecked.example", 0, 0)});
    LogIn();
    ListAll();
    ASSERT_TRUE(Screen().WaitForText(PausePrompt));
    // A failure that began four days ago still shows the last answer, 2026-12-28. After a long one
    // the row says since when: the last answer 40 days back is 2026-11-23, and a board that never
    // answered shows the start of its failures, 31 days back, 2026-12-02.
    const std::vector<std::string> rows = {
        "Up", "  up.example  answered 2027-01-02", "Down Lately", "  lately.example  answered 2026-12-28", "Down Long",
        "  ssh://long.example  no answer since 2026-11-23", "Never Answered", "  never.example:2323  no answer since 2026-12-02",
        "Unchecked", "  unchecked.example", "Plain"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 3;
        // Entry rows have further columns behind the name, so only their beginning is compared;
        // address rows must match completely.
        if (i % 2 == 0) EXPECT_EQ(Screen().Row(row).substr(0, rows[i].size()), rows[i]) << row;
        else EXPECT_EQ(Screen().Row(row), rows[i]) << row;
    }
    EXPECT_TRUE(Screen().Row(14).starts_with(Repeat(Dash, 25))) << Screen().Row(14);  // Plain has no second row
    // Columns count from 1 and the address is indented by two, so the result starts 3 columns
    // after the length of the address and its two blanks: for up.example that is 3 + 12 = 15.
    const int resultColumn = 3 + static_cast<int>(std::string("up.example  ").size());
    EXPECT_EQ(Screen().Cell(4, resultColumn).foreground, 2);
    EXPECT_EQ(Screen().Cell(6, 3 + static_cast<int>(std::string("lately.example  ").size())).foreground, 2);
    // A long silence has a colour of its own, 12, while the short one above keeps the 2 of an
    // answered board.
    EXPECT_EQ(Screen().Cell(8, 3 + static_cast<int>(std::string("ssh://long.example  ").size())).foreground, 12);
    EXPECT_EQ(Screen().Cell(10, 3 + static_cast<int>(std::string("never.example:2323  ").size())).foreground, 12);
}

TEST_F(DoorAddressTest, ThePagePauseCountsAddressRowsAndKeepsThemWithTheirEntries) {
    std::vector<Entry> entries = Numbered(12);
    std::vector<StoredAddress> addresses;
    for (int i = 1; i <= 12; ++i) addresses.push_back(Checked("board" + std::to_string(i) + ".example", 0, 0));
    WriteListWithAddresses(entries, addresses);
    LogIn();
    ListAll();
    // Nine entries take 18 rows; the tenth and its address would pass the 19th.
    ASSERT_TRUE(Screen().WaitForRow(22, std::string(26, ' ') + PausePrompt));
    // The list starts in row 3 and each entry takes two rows, so the ninth is in row 3 + 16 = 19
    // with its address below.
    EXPECT_EQ(Screen().Row(19).substr(0, 7), "Board 9");
    EXPECT_EQ(Screen().Row(20), "  board9.example");
    EXPECT_EQ(Screen().Row(21), "");
    // RowOf gives 0 for text that is not on the screen: the tenth entry waits as a whole for the
    // next page.
    EXPECT_EQ(RowOf("Board 10"), 0);
}

TEST_F(DoorAddressTest, TheOwnerChangesAndClearsTheAddressFromTheFieldMenu) {
    WriteListWithAddresses({{.name = "Mine", .enteredBy = CallerName}, {.name = "Other"}},
                           {Checked("old.example", Jan2, Jan2)});
    LogIn();
    ChooseFromMenu("3");
    ASSERT_TRUE(Screen().WaitForText("Type the BBS Name to Search for"));
    Answer("mine");
    ASSERT_TRUE(Screen().WaitForText("Is this the correct BBS?"));
    EXPECT_EQ(Screen().Row(4), "  old.example  answered 2027-01-02");  // the single-entry screen shows it
    Answer("y");
    ASSERT_TRUE(Screen().WaitForText("Select [1-6,A] =>"));
    EXPECT_EQ(Screen().Row(4), "  old.example  answered 2027-01-02");
    EXPECT_EQ(RowOf("A. Internet Address"), 11);

    // The prompt can appear before the door has finished drawing, so the test waits for a quiet
    // screen before it types.
    Screen().WaitForQuiet(0.05);
    Answer("a");
    ASSERT_TRUE(Screen().WaitForText("What is the New Internet Address? (host or host:port, - = none)"));
    Answer("");  // Enter keeps it
    ASSERT_TRUE(Screen().WaitForText("Select [1-6,A] =>"));
    // The old check is still there, so Enter did not store the address anew, which would have
    // cleared it.
    EXPECT_EQ(StoredNow()[0].check.lastAnswer, Jan2);
    Screen().WaitForQuiet(0.05);
    Answer("A");
    ASSERT_TRUE(Screen().WaitForText("What is the New Internet Address?"));
    Answer("ssh://new.example");
    // Waits for the changed row itself, since the menu prompt from before the change may still be
    // on the screen.
    ASSERT_TRUE(Screen().WaitUntil([&] { return Screen().Row(4) == "  ssh://new.example"; }, 10)) << Screen().Text();
    ASSERT_EQ(StoredNow().size(), 1u);
    EXPECT_EQ(StoredNow()[0].address, "ssh://new.example");
    EXPECT_EQ(StoredNow()[0].check, AddressCheck{});  // a new address has not been checked

    // A changed name keeps the address with the entry.
    Screen().WaitForQuiet(0.05);
    Answer("1");
    ASSERT_TRUE(Screen().WaitForText("What is the New BBS Name?"));
    Answer("Mine Renamed");
    ASSERT_TRUE(Screen().WaitUntil([&] { return Screen().Row(3).substr(0, 12) == "Mine Renamed"; }, 10));
    // The address line holds a copy of the record, so the door has to renew that copy when the
    // name changes, or the address would no longer belong to the entry.
    EXPECT_EQ(Screen().Row(4), "  ssh://new.example");

    Screen().WaitForQuiet(0.05);
    Answer("A");
    ASSERT_TRUE(Screen().WaitForText("What is the New Internet Address?"));
    // Clearing needs a sign of its own because an empty answer keeps the address.
    Answer("-");
    ASSERT_TRUE(Screen().WaitUntil([&] { return Screen().Row(4).empty(); }, 10)) << Screen().Text();
    // A cleared address leaves the file altogether instead of staying as an empty line.
    EXPECT_TRUE(StoredNow().empty());
    Screen().WaitForQuiet(0.05);
    Answer("6");
    ASSERT_TRUE(WaitForMenu());
}

TEST_F(DoorAddressTest, ASysopDeletionTakesTheAddressWithTheEntry) {
    WriteListWithAddresses(Named({"Gone", "Stays"}), {Checked("gone.example", 0, 0), Checked("stays.example", 0, 0)});
    LogIn(SysopName);
    ChooseFromMenu("6");
    ASSERT_TRUE(Screen().WaitForText("Type the BBS Name to Search for"));
    Answer("gone");
    ASSERT_TRUE(Screen().WaitForText("Is this the correct BBS?"));
    Answer("y");
    ASSERT_TRUE(Screen().WaitForText("Are you sure you want to delete this BBS"));
    Answer("y");
    ASSERT_TRUE(WaitForMenu());
    const std::vector<StoredAddress> stored = StoredNow();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].address, "stays.example");
    // Stays was the second entry and moves up when Gone is removed, so its stored position must
    // change from 2 to 1 with the list.
    EXPECT_EQ(stored[0].position, 1);
}

}  // namespace
}  // namespace door_test
