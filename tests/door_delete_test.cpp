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

    // A deletion's work file is hidden beside the list under a name of its own.
    int WorkFilesLeft() const {
        int left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Path("")))
            left += entry.path().filename().string().starts_with(".tarvell.dat.");
        return left;
    }
};

TEST_F(DoorDeleteTest, RemovesEveryEntryOfExactlyThatName) {
    WriteList(Named({"ABC", "XYZ", "abc", "ABC"}));
    LogIn(SysopName);
    Delete("abc", "y");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{Field("XYZ", 25), Field("abc", 25)}));
    EXPECT_EQ(WorkFilesLeft(), 0);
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
    LogIn(SysopName);
    Delete("only", "Y");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(std::filesystem::file_size(Path("tarvell.dat")), 0u);
    EXPECT_EQ(WorkFilesLeft(), 0);
    ChooseFromMenu("2");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Name?"));
    Answer("After");
    Answer("555");
    Answer("");
    Answer("");
    Answer("");
    Answer("");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), std::vector<std::string>{Field("After", 25)});
}

// A work file an older door left under the one name all nodes used.
TEST_F(DoorDeleteTest, AnOldWorkFileIsNeitherReadNorTouched) {
    WriteList(Named({"Gone", "Stays"}));
    const std::string stale = Entry{.name = "Stale"}.Bytes();
    WriteFile("$TEMP$.DAT", stale);
    LogIn(SysopName);
    Delete("gone", "y");
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(ListNames(), std::vector<std::string>{Field("Stays", 25)});
    EXPECT_EQ(ReadFile("$TEMP$.DAT"), stale);
}

}  // namespace
}  // namespace door_test
