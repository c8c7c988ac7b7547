// Changing a listing in the real door: finding and confirming, ownership, the field menu.
#include "tests/door_test_support.h"

namespace door_test {
namespace {

// Drives the door through its screen and checks results there and in the bytes of tarvell.dat. The
// helpers follow the order of a call: Find from the main menu, WaitForFieldMenu, then ChangeField,
// which expects the field menu to be up already. A failed ASSERT in a helper leaves that helper,
// not the calling test.
class DoorChangeTest : public DoorTest {
protected:
    // Menu choice, search text, then the confirmations in turn.
    void Find(const std::string& choice, const std::string& search, const std::vector<std::string>& confirmations) {
        ChooseFromMenu(choice);
        ASSERT_TRUE(Screen().WaitForText("Type the BBS Name to Search for [ENTER = Quit]"));
        Answer(search);
        for (const std::string& answer : confirmations) {
            ASSERT_TRUE(Screen().WaitForText("Is this the correct BBS? (y/N) =>"));
            Screen().WaitForQuiet(0.05);
            Answer(answer);
        }
    }
    // Waits for the field menu with the given entry shown.
    void WaitForFieldMenu(const std::string& name) {
        // The prompt row must have nothing typed behind it, so a menu with an answer still on it
        // does not count. The padded name tells which entry is open: "Moon" needs 21 blanks after
        // it, so "Moonlight" would not pass.
        ASSERT_TRUE(Screen().WaitUntil(
            [&] { return Screen().Row(12) == "Select [1-6,A] =>" && Screen().Row(3).substr(0, 25) == Field(name, 25); }, 10))
            << Screen().Text();
    }
    // Picks a field, waits for its question and answers it; back at the field menu.
    void ChangeField(const std::string& choice, const std::string& question, const std::string& answer) {
        Screen().WaitForQuiet(0.05);
        Answer(choice);
        ASSERT_TRUE(Screen().WaitForText(question));
        Answer(answer);
    }
    // Counts records from 1: Record(2) is bytes 104 to 207. Inside a record, name starts at 0,
    // phone at 25, baud at 37, software at 41, comments at 46 and enteredBy at 74. substr throws
    // when the file ends before the record's start.
    std::string Record(int n) const { return ReadFile("tarvell.dat").substr((n - 1) * 104, 104); }
};

TEST_F(DoorChangeTest, OwnerChangesFieldsInPlace) {
    WriteList({{.name = "Alpha", .enteredBy = "SOMEONE ELSE"},
               {.name = "Beta One", .phone = "555-0001", .enteredBy = CallerName},
               {.name = "Gamma"}});
    LogIn();
    Find("3", "beta", {"y"});
    WaitForFieldMenu("Beta One");
    EXPECT_EQ(Screen().Row(5), "1. BBS Name");
    EXPECT_EQ(Screen().Cell(5, 1).foreground, 15);
    EXPECT_EQ(Screen().Cell(5, 4).foreground, 11);
    EXPECT_EQ(Screen().Row(10), "A. Internet Address");
    EXPECT_EQ(Screen().Row(11), "6. Return to Main Menu");
    ChangeField("2", "What is the New BBS Phone Number?", "555-9999");
    WaitForFieldMenu("Beta One");
    // Read while the field menu is still open: a change reaches the file at once, not on leaving
    // with "6".
    EXPECT_EQ(Record(2).substr(25, 12), Field("555-9999", 12));
    ChangeField("4", "What is the New Software for this BBS? [Enter an Abbreviation]", "spitf");
    WaitForFieldMenu("Beta One");
    EXPECT_EQ(Record(2).substr(41, 5), "SPITF");
    // Enter at the new name keeps the old one; "7" only draws the menu again.
    ChangeField("1", "What is the New BBS Name? [ENTER = Quit]", "");
    WaitForFieldMenu("Beta One");
    const std::string beforeSeven = ReadFile("tarvell.dat");
    Screen().WaitForQuiet(0.05);
    Answer("7");
    // The redrawn menu looks just like the old one, which would satisfy WaitForFieldMenu at once.
    // The longer quiet gives the door time to handle "7" first.
    Screen().WaitForQuiet(0.2);
    WaitForFieldMenu("Beta One");
    EXPECT_EQ(ReadFile("tarvell.dat"), beforeSeven);
    ChangeField("1", "What is the New BBS Name? [ENTER = Quit]", "Beta Two");
    WaitForFieldMenu("Beta Two");
    Screen().WaitForQuiet(0.05);
    Answer("6");
    ASSERT_TRUE(WaitForMenu());
    // baud and comments keep Entry's defaults, so comparing the whole record also shows that the
    // three changes left those fields alone.
    const Entry changed{.name = "Beta Two", .phone = "555-9999", .software = "SPITF", .enteredBy = CallerName};
    EXPECT_EQ(Record(2), changed.Bytes());
    EXPECT_EQ(Record(1).substr(0, 5), "Alpha");
    EXPECT_EQ(Record(3).substr(0, 5), "Gamma");
}

TEST_F(DoorChangeTest, OthersEntriesAreRefusedToCallers) {
    // The stored name is longer than the caller's: not the caller's entry.
    WriteList({{.name = "Theirs", .enteredBy = "SOMEONE ELSE"}, {.name = "Longer", .enteredBy = "JOHN CALLERSON"}});
    const std::string before = ReadFile("tarvell.dat");
    LogIn();
    for (const char* search : {"theirs", "longer"}) {
        SCOPED_TRACE(search);
        Find("3", search, {"Y"});
        ASSERT_TRUE(Screen().WaitForText("Press [ENTER] to continue."));
        EXPECT_EQ(Screen().Row(1), "Sorry, you did not enter this BBS.");
        EXPECT_EQ(Screen().Cell(1, 1).foreground, 12);
        EXPECT_EQ(Screen().Row(2), "Your not allowed to change other users entries.");
        EXPECT_EQ(Screen().Cell(2, 1).foreground, 14);
        Answer("");
        ASSERT_TRUE(WaitForMenu());
    }
    EXPECT_EQ(ReadFile("tarvell.dat"), before);
}

TEST_F(DoorChangeTest, EachMatchIsOfferedInTurnUntilOneIsConfirmed) {
    WriteList(Named({"Star One", "Moon", "star two"}));
    LogIn();
    Find("3", "STAR", {"n"});
    // Waits for the name, since the question asked for "Star One" may still be on the screen.
    // "Moon" lies between the two matches and is passed over.
    ASSERT_TRUE(Screen().WaitUntil([&] { return Screen().Row(3).substr(0, 8) == "star two"; }, 10));
    Answer("");  // not this one either: back at the menu
    ASSERT_TRUE(WaitForMenu());
}

// The sysop changes any entry, and "3" leads to the field menu, not to deletion.
TEST_F(DoorChangeTest, SysopChangesAnyEntryWithChoiceThree) {
    WriteList(Named({"Star One", "Moon"}));
    LogIn("ada quill");
    Find("3", "moon", {"y"});
    WaitForFieldMenu("Moon");
    ChangeField("5", "What are the New Highlights or Comments for this BBS?", "Sysop was here");
    WaitForFieldMenu("Moon");
    EXPECT_EQ(Record(2).substr(46, 28), Field("Sysop was here", 28));
    EXPECT_EQ(ListNames().size(), 2u);
}

TEST_F(DoorChangeTest, ChangeMadeMeanwhileByAnotherNodeIsNotOverwritten) {
    WriteList({{.name = "Shared", .enteredBy = CallerName}});
    LogIn();
    Find("3", "shared", {"y"});
    WaitForFieldMenu("Shared");
    const Entry otherNode{.name = "Shared", .phone = "555-7777", .enteredBy = CallerName};
    // Rewrites the list while the field menu is open, with the same name and length; the phone
    // alone differs, so comparing names or file sizes would not reveal the change.
    WriteList({otherNode});
    ChangeField("3", "What is the New Baud Rate? [1200,2400,9600]", "9600");
    ASSERT_TRUE(Screen().WaitForText("Another node changed or deleted this BBS while you were here; nothing was saved."));
    EXPECT_EQ(ReadFile("tarvell.dat"), otherNode.Bytes());
    Answer("");
    EXPECT_TRUE(WaitForMenu());
}

// Another node deletes an entry before the one the caller is changing.
TEST_F(DoorChangeTest, ChangeIsSavedWhereAnotherNodesDeletionMovedTheEntry) {
    const Entry gone{.name = "Gone"}, mine{.name = "Mine", .enteredBy = CallerName};
    WriteList({gone, mine});
    LogIn();
    Find("3", "mine", {"y"});
    WaitForFieldMenu("Mine");
    // Mine moves from byte 104 to byte 0 with its content unchanged. A save at the old position
    // would make the file longer than the one record expected below.
    WriteList({mine});
    ChangeField("3", "What is the New Baud Rate? [1200,2400,9600]", "9600");
    WaitForFieldMenu("Mine");
    Entry changed = mine;
    changed.baud = "9600";
    EXPECT_EQ(ReadFile("tarvell.dat"), changed.Bytes());
    // The second change must build on the record as just saved: taking the door's own "9600" for
    // another node's change would refuse it, and writing back an older copy would lose the baud.
    ChangeField("5", "What are the New Highlights or Comments for this BBS?", "Still here");
    WaitForFieldMenu("Mine");
    changed.comments = "Still here";
    EXPECT_EQ(ReadFile("tarvell.dat"), changed.Bytes());
}

}  // namespace
}  // namespace door_test
