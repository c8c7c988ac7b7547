// The local log-in, the main menu and the information screens of the real door.
#include <unistd.h>

#include "tests/door_test_support.h"

namespace door_test {
namespace {

using DoorMenuTest = DoorTest;

// Dash takes three bytes in UTF-8, so Repeat builds the line where std::string's count and
// character could not. It covers columns 26 to 52.
const std::string MenuRule = std::string(25, ' ') + Repeat(Dash, 27);

TEST_F(DoorMenuTest, CallerSeesFiveChoicesInTheirColours) {
    LogIn("john caller");
    const TerminalScreen& screen = Screen();
    // The log-in stores the name in upper case; the status line shows it.
    EXPECT_NE(screen.Row(24).find("JOHN CALLER"), std::string::npos) << screen.Row(24);
    EXPECT_EQ(screen.Row(5), "                            BBS Listing Data Base");
    EXPECT_EQ(screen.Row(6), MenuRule);
    EXPECT_EQ(screen.Row(7), "                         (1) View BBS's in Tarvell");
    EXPECT_EQ(screen.Row(8), "                         (2) Add a BBS into Tarvell");
    EXPECT_EQ(screen.Row(9), "                         (3) Change info in Tarvell");
    EXPECT_EQ(screen.Row(10), "                         (4) Tarvell Program Info");
    EXPECT_EQ(screen.Row(11), "                         (5) Quit and Return to BBS");
    EXPECT_EQ(screen.Row(12), MenuRule);
    EXPECT_EQ(screen.Row(13), MenuPrompt);
    EXPECT_EQ(screen.Cell(5, 29).foreground, 15);
    EXPECT_EQ(screen.Cell(6, 26).foreground, 9);
    // One colour for each row from 7 to 11, shared by the bracket in column 26 and the first
    // letter in column 30, while the digit between them stays 15. Row 9, for example, is choice 3
    // in colour 13.
    const int choiceColors[] = {10, 11, 13, 14, 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screen.Cell(7 + i, 26).foreground, choiceColors[i]) << "row " << 7 + i;  // "("
        EXPECT_EQ(screen.Cell(7 + i, 27).foreground, 15) << "row " << 7 + i;               // the digit
        EXPECT_EQ(screen.Cell(7 + i, 30).foreground, choiceColors[i]) << "row " << 7 + i;
    }
}

TEST_F(DoorMenuTest, SysopIsKnownByNameInAnyLetterCaseOnly) {
    // The sysop is Ada Quill, from the door.cfg that SetUp writes. A doubled blank inside the name
    // or a missing last letter makes it another name, hence a plain caller's menu.
    const struct {
        const char* typed;
        bool sysop;
    } cases[] = {
        {"ada quill", true},
        {"  Ada QUILL ", true},  // the log-in drops the blanks around the name
        {"adx\ba quill", true},  // Backspace rubs out
        {"ada  quill", false},
        {"ada quil", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LogIn(c.typed);
        if (c.sysop) {
            EXPECT_EQ(Screen().Row(12), MenuRule);
            EXPECT_EQ(Screen().Row(13), "                         (6) Delete a BBS from Base");
            EXPECT_EQ(Screen().Cell(13, 30).foreground, 10);
            EXPECT_EQ(Screen().Row(14), MenuRule);
            EXPECT_EQ(Screen().Row(15), MenuPrompt);
        } else {
            EXPECT_EQ(Screen().Row(13), MenuPrompt);
            EXPECT_EQ(RowOf("(6)"), 0);
        }
        // LogIn starts a new door on each round, so this one is ended first, with its goodbye and
        // exit code checked.
        QuitDoor();
    }
}

TEST_F(DoorMenuTest, AnswersThatMatchNoChoiceOnlyRedrawTheMenu) {
    LogIn();
    // "12" must not count as "1", nor may blanks around the digit be dropped as they are around a
    // name. "6" is refused because this caller is not the sysop.
    for (const char* answer : {"0", "7", "12", " 1", "1 ", "6"}) {
        SCOPED_TRACE(std::string("answer '") + answer + "'");
        ChooseFromMenu(answer);
        ASSERT_TRUE(WaitForMenu());
        EXPECT_EQ(Screen().Row(5), "                            BBS Listing Data Base");
    }
    // An empty answer too: the next answer is still read by the menu.
    Answer("");
    Answer("2");
    EXPECT_TRUE(door_test::DoorTest::Screen().WaitForText("What is the BBS Name?"));
}

// A stray Ctrl-C or Ctrl-A is neither echoed nor taken into the answer.
TEST_F(DoorMenuTest, ControlKeysBeforeAChoiceAreIgnored) {
    PtyProgram& door = LogIn();
    // ChooseFromMenu expects the cursor exactly one column on after "5", so an echoed key that
    // moved it would fail there. Exit code 0 then shows that Ctrl-C did not break off the door.
    door.Type("\x03\x01");
    ChooseFromMenu("5");
    const ExitStatus end = door.WaitForExit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
}

TEST_F(DoorMenuTest, InformationScreenWaitsForEnterAtChoiceFour) {
    PtyProgram& door = LogIn();
    ChooseFromMenu("4");
    ASSERT_TRUE(door.WaitForText(PausePrompt));
    // Eight centred lines from row 6: a text of 20 starts in column 30.
    EXPECT_EQ(Screen().Row(6), std::string(25, ' ') + Repeat(Dash, 27));
    EXPECT_EQ(Screen().Row(7), std::string(29, ' ') + "Tarvell Version 1.03");
    EXPECT_EQ(Screen().Row(8), std::string(29, ' ') + "BBS Listing Database");
    EXPECT_EQ(Screen().Cell(7, 30).foreground, 15);
    EXPECT_EQ(Screen().Cell(8, 30).foreground, 14);
    EXPECT_NE(Screen().Row(9).find("Written by  "), std::string::npos);
    EXPECT_NE(Screen().Row(12).find("FidoNet "), std::string::npos);
    EXPECT_EQ(Screen().Row(13), std::string(25, ' ') + Repeat(Dash, 27));
    EXPECT_EQ(Screen().Row(16), std::string(26, ' ') + PausePrompt);
    Answer("");
    EXPECT_TRUE(WaitForMenu());
}

TEST_F(DoorMenuTest, QuitShowsTheInformationWithoutPauseAndSaysGoodbye) {
    PtyProgram& door = LogIn();
    ChooseFromMenu("5");
    ASSERT_TRUE(door.WaitForText("Tarvell Version 1.03"));
    EXPECT_EQ(RowOf(PausePrompt), 0);
    const ExitStatus end = door.WaitForExit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    // At its end the door leaves the alternate screen, and the terminal shows its earlier content
    // again. The goodbye is therefore looked up in a replay of the output up to that point.
    const std::unique_ptr<TerminalScreen> last = LastDoorScreen();
    const int thanks = 17;  // behind the information screen's two empty lines and the one of quitting
    EXPECT_EQ(last->Row(thanks), "Thanks for using Tarvell") << last->Text();
    EXPECT_EQ(last->Cell(thanks, 1).foreground, 15);
    // "Thanks for using " fills 17 columns, so column 18 is the first letter of the name, where
    // the colour changes.
    EXPECT_EQ(last->Cell(thanks, 18).foreground, 14);  // "@X0ETarvell"
    EXPECT_EQ(last->Row(thanks + 1), "Returning you to Harbour Light BBS");
    EXPECT_EQ(last->Cell(thanks + 1, 1).foreground, 9);
    // Asked again on the finished screen, because the check before the exit could have run before
    // a prompt was drawn.
    EXPECT_EQ(last->Text().find(PausePrompt), std::string::npos);
}

TEST_F(DoorMenuTest, AListTheDoorMayNotWriteIsListedButNotChanged) {
    // Switching to another user takes root, and the file mode set below would not stop a door that
    // itself ran as root.
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the door as another user";
    WriteList(Named({"Harbour Light"}));
    std::filesystem::permissions(Path("tarvell.dat"), std::filesystem::perms(0444));
    // Has to come before LogIn, since Start puts the launcher into the command. It also opens the
    // directory to the other user, so the list's own mode is what forbids writing.
    RunAsOtherUser();
    LogIn();
    ChooseFromMenu("1");
    ASSERT_TRUE(Screen().WaitForText("Type BBS Name to Search for or Press [ENTER] for all BBS's"));
    Answer("harb");
    ASSERT_TRUE(Screen().WaitForText(Field("Harbour Light", 25) + " 555-0100"));
    ASSERT_TRUE(Screen().WaitForText(PausePrompt));
    Answer("");
    for (const char* choice : {"2", "3"}) {
        // On the first round this is the menu after the listing's pause, on the second the one
        // after the refusal of "2".
        ASSERT_TRUE(WaitForMenu());
        ChooseFromMenu(choice);
        ASSERT_TRUE(Screen().WaitForText("Sorry, the BBS list is read-only: nothing can be added, changed or deleted."))
            << choice;
        Answer("");
    }
    ASSERT_TRUE(WaitForMenu());
    QuitDoor();
    EXPECT_EQ(ListNames(), std::vector<std::string>{Field("Harbour Light", 25)});
}

}  // namespace
}  // namespace door_test
