// Adding a listing in the real door.
#include "tests/door_test_support.h"

namespace door_test {
namespace {

// Walks through the add dialogue on the door's screen, so that a test gives just the answers.
class DoorAddTest : public DoorTest {
protected:
    // Chooses "2" and answers the questions in turn, each after its guide is shown.
    void Add(const std::vector<std::string>& answers) {
        ChooseFromMenu("2");
        const char* const questions[] = {"What is the BBS Name?", "What is the BBS Phone Number?",
                                         "What is the highest Baud Rate?", "What Software is this BBS running?",
                                         "What are some Highlights or Comments for this BBS?", "Internet address (host or host:port, Enter for none)?"};
        // Fewer than six answers leave the dialogue at the next question, or wherever an empty
        // answer ended it; more than six would run past the questions. A failed wait ends only
        // this helper, not the test that called it.
        for (std::size_t i = 0; i < answers.size(); ++i) {
            ASSERT_TRUE(Screen().WaitForText(questions[i]));
            Answer(answers[i]);
        }
    }
};

TEST_F(DoorAddTest, EnterAtNameOrPhoneGivesUpAndStoresNothing) {
    WriteList(Named({"Existing"}));
    const std::string before = ReadFile("tarvell.dat");
    LogIn();
    // The first round gives up at the name, the second at the phone number after a name was typed.
    for (const std::vector<std::string>& answers : {std::vector<std::string>{""}, {"Typed Name", ""}}) {
        SCOPED_TRACE(answers.size());
        Add(answers);
        ASSERT_TRUE(WaitForMenu());
        // Comparing the whole file also catches a changed or half-written record, not just an
        // added one.
        EXPECT_EQ(ReadFile("tarvell.dat"), before);
    }
}

TEST_F(DoorAddTest, QuestionsShowWidthGuidesUnderTheAnswer) {
    LogIn();
    ChooseFromMenu("2");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Name? [ENTER = Quit]"));
    // With its two corners the guide is as wide as the field: 23 dashes make 25 columns for the
    // name, and further down 10 make 12 for the phone number and 2 make 4 for the baud rate.
    EXPECT_EQ(Screen().Row(2), "   " + CornerLeft + Repeat(Dash, 23) + CornerRight);
    EXPECT_EQ(Screen().Cell(1, 1).foreground, 11);
    EXPECT_EQ(Screen().Cell(2, 4).foreground, 9);
    EXPECT_EQ(Screen().Row(3), "=>");
    Answer("Name");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Phone Number?"));
    EXPECT_EQ(Screen().Row(5), "   " + CornerLeft + Repeat(Dash, 10) + CornerRight);
    Answer("555");
    ASSERT_TRUE(Screen().WaitForText("What is the highest Baud Rate? [1200,2400,9600]"));
    EXPECT_EQ(Screen().Row(8), "   " + CornerLeft + Repeat(Dash, 2) + CornerRight);
    Answer("");
    // The abbreviation table comes before the software question.
    ASSERT_TRUE(Screen().WaitForText("What Software is this BBS running? [Enter an Abbreviation]"));
    EXPECT_LT(RowOf("BBS Software Abbreviations"), RowOf("What Software is this BBS running?"));
    EXPECT_EQ(Screen().Row(RowOf("What Software") + 1), "   " + CornerLeft + Repeat(Dash, 3) + CornerRight);
}

TEST_F(DoorAddTest, AddedEntriesGoToTheEndWithTheCallersName) {
    // The file has 104 + 42 = 146 bytes. The first new record has to start at 104, over the
    // partial one, which is why two additions end at exactly three records.
    WriteFile("tarvell.dat", Entry{.name = "First"}.Bytes() + std::string(42, 'x'));  // a partial record at the end
    LogIn();
    Add({"Night Harbor", "555-0123", "", "", "", ""});
    ASSERT_TRUE(WaitForMenu());
    // The same name as before, which is accepted as a second entry.
    Add({"Night Harbor", "555-0199-1234567", "14400", "tag", "Files, doors and a long comment line", ""});
    ASSERT_TRUE(WaitForMenu());
    const std::string bytes = ReadFile("tarvell.dat");
    ASSERT_EQ(bytes.size(), 3u * 104);
    const Entry blanks{.name = "Night Harbor", .phone = "555-0123", .baud = "", .software = "", .enteredBy = CallerName};
    EXPECT_EQ(bytes.substr(104, 104), blanks.Bytes());
    // Answers are cut to their fields: the phone number to 12 characters, 14400 to 1440 and the
    // comment to 28. The software abbreviation is stored in capitals.
    const Entry cut{.name = "Night Harbor",
                    .phone = "555-0199-123",
                    .baud = "1440",
                    .software = "TAG",
                    .comments = "Files, doors and a long comm",
                    .enteredBy = CallerName};
    EXPECT_EQ(bytes.substr(208, 104), cut.Bytes());
}

TEST_F(DoorAddTest, ControlCharactersCannotBeTypedIntoAnswers) {
    LogIn();
    ChooseFromMenu("2");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Name?"));
    // The literals are split because a hex escape takes in every hex digit after it: "\x01B" would
    // be one character and the B would be lost.
    Answer("A\x01" "B\x07" "C\tD");
    ASSERT_TRUE(Screen().WaitForText("What is the BBS Phone Number?"));
    Answer("5\x02" "55");
    ASSERT_TRUE(Screen().WaitForText("What is the highest Baud Rate?"));
    Answer("");
    ASSERT_TRUE(Screen().WaitForText("What Software is this BBS running?"));
    Answer("");
    ASSERT_TRUE(Screen().WaitForText("What are some Highlights"));
    Answer("x\x1ay");
    ASSERT_TRUE(Screen().WaitForText("Internet address"));
    Answer("");
    ASSERT_TRUE(WaitForMenu());
    const std::string bytes = ReadFile("tarvell.dat");
    // No list was written beforehand, so the door made the file and this is its only record.
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes.substr(0, 25), Field("ABCD", 25));
    EXPECT_EQ(bytes.substr(25, 12), Field("555", 12));
    // The comment starts at byte 46, after 25 for the name, 12 for the phone number and 9 for baud
    // rate and software.
    EXPECT_EQ(bytes.substr(46, 28), Field("xy", 28));
}

}  // namespace
}  // namespace door_test
