// Listing and searching in the real door: the pauses of the full list and the search rule.
#include "tests/door_test_support.h"

namespace door_test {
namespace {

// Checks how the full list and a search are laid out on the 23 rows of the main window: heading,
// rule, entries, closing rule, pauses and the table of abbreviations. Numbered fills the list to
// sizes where the pauses fall differently, and ListAll brings the door to the first page. Since
// the same pause prompt appears more than once, a test waits for text that is new on the next page
// before it compares rows. The Expect helpers do not wait; they read the screen as it stands.
const char* const Heading = "BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments";
// The groups are 25, 12, 4, 5 and 28 wide with one blank between them, 78 columns in all.
const std::string ListRule =
    Repeat(Dash, 25) + " " + Repeat(Dash, 12) + " " + Repeat(Dash, 4) + " " + Repeat(Dash, 5) + " " + Repeat(Dash, 28);
// Compared with a whole row, so it also fixes the column of the prompt and that nothing is typed
// behind it.
const std::string Pause = std::string(26, ' ') + PausePrompt;

class DoorViewTest : public DoorTest {
protected:
    void ListAll() {
        LogIn();
        ChooseFromMenu("1");
        ASSERT_TRUE(Screen().WaitForText("Type BBS Name to Search for or Press [ENTER] for all BBS's"));
        Answer("");
    }
    // Waits for a pause prompt on the last row of the main window.
    void WaitForPauseAtBottom() { ASSERT_TRUE(Screen().WaitForRow(23, Pause)); }
    // The abbreviation table with its empty lines and the pause prompt, ending on row 23.
    void ExpectTableAtBottom() {
        EXPECT_EQ(Screen().Row(15), "");
        // 27 dashes, 26 letters and 26 dashes make 79 columns, the width of the rule that closes
        // the table.
        EXPECT_EQ(Screen().Row(16), Repeat(Dash, 27) + "BBS Software Abbreviations" + Repeat(Dash, 26));
        EXPECT_EQ(Screen().Row(17).substr(0, 16), "MAX   -Maximus B");
        EXPECT_EQ(Screen().Row(20), "RA    -Remote Access  OTHER -BBS not listed");
        EXPECT_EQ(Screen().Row(21), Repeat(Dash, 79));
        EXPECT_EQ(Screen().Row(22), "");
        EXPECT_EQ(Screen().Row(23), Pause);
    }
    void ExpectNoTable() { EXPECT_EQ(RowOf("BBS Software Abbreviations"), 0); }
};

TEST_F(DoorViewTest, TwelveEntriesPauseBeforeTheTableAndAfterIt) {
    WriteList(Numbered(12));
    ListAll();
    // Two heading rows, twelve entries on rows 3 to 14, the closing rule on 15 and an empty row
    // put the pause on 17.
    ASSERT_TRUE(Screen().WaitForRow(17, Pause));
    EXPECT_EQ(Screen().Row(1), Heading);
    EXPECT_EQ(Screen().Row(2), ListRule);
    EXPECT_EQ(Screen().Row(3), "Board 1                   555-0100     2400 MAX");
    EXPECT_EQ(Screen().Row(14).substr(0, 8), "Board 12");
    EXPECT_EQ(Screen().Row(15), ListRule);
    EXPECT_EQ(Screen().Row(16), "");
    ExpectNoTable();
    Answer("");
    WaitForPauseAtBottom();
    ExpectTableAtBottom();
    // Ten more rows after row 17 would reach 27, four past the bottom, so the first pause has
    // scrolled up to 13.
    EXPECT_EQ(Screen().Row(13), Pause);  // the first pause, between the rule and the table
    Answer("");
    EXPECT_TRUE(WaitForMenu());
}

TEST_F(DoorViewTest, NineteenEntriesPauseAfterTheLastRowOnly) {
    WriteList(Numbered(19));
    ListAll();
    WaitForPauseAtBottom();
    // Entry 19 is on row 2 + 19 = 21; with the empty row and the pause the window is full.
    EXPECT_EQ(Screen().Row(21).substr(0, 8), "Board 19");
    EXPECT_EQ(Screen().Row(22), "");
    ExpectNoTable();
    Answer("");
    // The pause on row 23 is still there from the first page, so the table's text has to be
    // awaited first.
    ASSERT_TRUE(Screen().WaitForText("OTHER -BBS not listed"));
    WaitForPauseAtBottom();
    ExpectTableAtBottom();
    EXPECT_EQ(Screen().Row(13), ListRule);  // no pause between the rule and the table
    EXPECT_EQ(Screen().Row(12), Pause);
}

TEST_F(DoorViewTest, ThirtyEightEntriesPauseAfterRowsNineteenAndThirtyEight) {
    WriteList(Numbered(38));
    ListAll();
    WaitForPauseAtBottom();
    EXPECT_EQ(Screen().Row(21).substr(0, 8), "Board 19");
    Answer("");
    // Another 19 entries bring "Board 38" to the row that held "Board 19". Waiting for it tells
    // the second pause from the first.
    ASSERT_TRUE(Screen().WaitUntil([&] { return Screen().Row(21).substr(0, 8) == "Board 38"; }, 10)) << Screen().Text();
    WaitForPauseAtBottom();
    ExpectNoTable();
    EXPECT_EQ(RowOf(ListRule), 0);  // the heading is gone and the closing rule not printed yet
    Answer("");
    ASSERT_TRUE(Screen().WaitForText("OTHER -BBS not listed"));
    WaitForPauseAtBottom();
    ExpectTableAtBottom();
    EXPECT_EQ(Screen().Row(13), ListRule);
}

TEST_F(DoorViewTest, SearchMatchesTheBeginningOfTheNameInAnyCase) {
    std::vector<Entry> entries = Named({"Ye Olde THE", "THE ROCK", "ABC", "AB CD", "Thermal BBS", "AB"});
    // Values unlike the defaults, so that each column of this row can be recognised in the check
    // at the end.
    entries[1] = {.name = "THE ROCK", .phone = "555-0111", .baud = "9600", .software = "PCBRD",
                  .comments = "Files and more"};
    WriteList(entries);
    LogIn();
    const struct {
        const char* search;
        std::vector<std::string> names;
    } cases[] = {
        {"the", {"THE ROCK", "Thermal BBS"}},
        {"ab ", {"AB CD", "AB"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("search '") + c.search + "'");
        ChooseFromMenu("1");
        ASSERT_TRUE(Screen().WaitForText("for all BBS's"));
        Answer(c.search);
        // The table is drawn after the entries, so the rows above are complete once it shows. No
        // Enter is needed in between: a list this short has no pause before the table.
        ASSERT_TRUE(Screen().WaitForText("OTHER -BBS not listed"));
        const int first = 3;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Screen().Row(first + int(i)).substr(0, 26), Field(c.names[i], 25) + " ");
        // The rule directly below the last hit shows that nothing else was listed; for "zz" it
        // stands on row 3, where the first hit would be.
        EXPECT_EQ(Screen().Row(first + int(c.names.size())), ListRule);
        Answer("");
        ASSERT_TRUE(WaitForMenu());
    }
    // The row's five pieces and their colours.
    ChooseFromMenu("1");
    ASSERT_TRUE(Screen().WaitForText("for all BBS's"));
    // The fifth character rules out "Thermal BBS" and leaves one row.
    Answer("THE R");
    ASSERT_TRUE(Screen().WaitForText("OTHER -BBS not listed"));
    EXPECT_EQ(Screen().Row(3), "THE ROCK                  555-0111     9600 PCBRD Files and more");
    const struct {
        int column, color;
    } pieces[] = {{1, 10}, {27, 15}, {40, 14}, {45, 12}, {51, 11}};
    for (const auto& piece : pieces) EXPECT_EQ(Screen().Cell(3, piece.column).foreground, piece.color) << piece.column;
}

TEST_F(DoorViewTest, EmptyOrMissingListShowsOnlyTheFrame) {
    // No list was written, so the door starts without the file.
    ListAll();
    ASSERT_TRUE(Screen().WaitForText("OTHER -BBS not listed"));
    EXPECT_EQ(Screen().Row(1), Heading);
    EXPECT_EQ(Screen().Row(2), ListRule);
    EXPECT_EQ(Screen().Row(3), ListRule);
    // The door has created the missing list itself, with no records in it.
    EXPECT_TRUE(std::filesystem::exists(Path("tarvell.dat")));
    EXPECT_EQ(std::filesystem::file_size(Path("tarvell.dat")), 0u);
}

}  // namespace
}  // namespace door_test
