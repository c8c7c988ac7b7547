// Deleting listings in the real door (the sysop's choice "6").
#include "tests/door_test_support.h"

namespace door_test {
namespace {

class DoorDeleteTest : public DoorTest {
protected:
    // As the sysop: "6", the search, "y" to the first match, then the answer to "Are you sure".
    void Delete(const std::string& search, const std::string& sure) {
        ChooseFromMenu("6");
        ASSERT_TRUE(Screen().WaitForText("Type the BBS Name to Search for"));
        Answer(search);
        ASSERT_TRUE(Screen().WaitForText("Is this the correct BBS? (y/N) =>"));
        Answer("y");
        ASSERT_TRUE(Screen().WaitForText("Are you sure you want to delete this BBS (y/N) =>"));
        Answer(sure);
    }
};

TEST_F(DoorDeleteTest, RemovesEveryEntryOfExactlyThatName) {
    WriteList(Named({"ABC", "XYZ", "abc", "ABC"}));
    LogIn(SysopName);
    // The search finds the first "ABC" whatever the case, and the name of that confirmed record
    // decides what goes: records 1 and 4 are removed, while "abc" stays although it is what was
    // typed.
    Delete("abc", "y");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{Field("XYZ", 25), Field("abc", 25)}));
    EXPECT_FALSE(std::filesystem::exists(Path("$TEMP$.DAT")));
}

TEST_F(DoorDeleteTest, AnythingButYesKeepsTheFile) {
    WriteList(Named({"Keep Me"}));
    const std::string before = ReadFile("tarvell.dat");
    LogIn(SysopName);
    for (const char* answer : {"n", ""}) {
        Delete("keep", answer);
        ASSERT_TRUE(WaitForMenu());
        EXPECT_EQ(ReadFile("tarvell.dat"), before);
    }
}

TEST_F(DoorDeleteTest, LastEntryLeavesAnEmptyFileAndTheMenuGoesOn) {
    WriteList(Named({"Only One"}));
    // A work file left from before, longer than what the deletion writes.
    WriteFile("$TEMP$.DAT", Entry{.name = "Stale 1"}.Bytes() + Entry{.name = "Stale 2"}.Bytes());
    LogIn(SysopName);
    Delete("only", "Y");
    ASSERT_TRUE(WaitForMenu());
    // The file has to remain, with no bytes in it; file_size would throw if it were gone.
    EXPECT_EQ(std::filesystem::file_size(Path("tarvell.dat")), 0u);
    EXPECT_FALSE(std::filesystem::exists(Path("$TEMP$.DAT")));
    ChooseFromMenu("2");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Name?"));
    Answer("After");
    // The remaining answers are typed ahead without waiting for their questions.
    Answer("555");
    Answer("");
    Answer("");
    Answer("");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), std::vector<std::string>{Field("After", 25)});
}

TEST_F(DoorDeleteTest, LeftoverWorkFileAddsNoStaleRecords) {
    WriteList(Named({"Gone", "Stays"}));
    std::string stale;
    // Five stale records take 520 bytes and the new list needs 104, so a work file that was not
    // emptied first would bring leftovers into the list.
    for (int i = 0; i < 5; ++i) stale += Entry{.name = "Stale"}.Bytes();
    WriteFile("$TEMP$.DAT", stale);
    LogIn(SysopName);
    Delete("gone", "y");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), std::vector<std::string>{Field("Stays", 25)});
}

}  // namespace
}  // namespace door_test
