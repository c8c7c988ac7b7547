/*
 * Shows the main menu and runs the chosen operation, over and over, until the caller quits or a
 * deletion makes RunMainMenu return. The choice and the list counters live in shared door state
 * that the operations use too.
 */
#include "door/main_menu.h"

#include <string>

#include "door/door_state.h"
#include "door/menu_operations.h"
#include "door/program_info.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/terminal/key_wait.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

const std::string Indent(25, ' ');
// Built from Indent, which must stay defined above it, since constants in one file are initialised
// in order.
const std::string MenuRule = Indent + std::string(27, '\xC4');

void DrawMenu() {
    ClearScreen();
    NewLines(4);
    PrintText("                            BBS Listing Data Base", 0, 1, 15);
    PrintText(MenuRule, 0, 1, 9);
    // The second colour code returns to the row's own colour: @X0A is 10, the last argument.
    PrintText(Indent + "(@X0F1@X0A) View BBS's in Tarvell  ", 0, 1, 10);
    PrintText(Indent + "(@X0F2@X0B) Add a BBS into Tarvell ", 0, 1, 11);
    PrintText(Indent + "(@X0F3@X0D) Change info in Tarvell", 0, 1, 13);
    PrintText(Indent + "(@X0F4@X0E) Tarvell Program Info  ", 0, 1, 14);
    PrintText(Indent + "(@X0F5@X0C) Quit and Return to BBS", 0, 1, 12);
    if (IsSysop) {
        PrintText(MenuRule, 0, 1, 9);
        PrintText(Indent + "(@X0F6@X0A) Delete a BBS from Base", 0, 1, 10);
    }
    PrintText(MenuRule, 0, 1, 9);
}

[[noreturn]] void Quit() {
    ShowProgramInfo();
    PauseSeconds(3);
    NewLines(1);
    CloseDoor();
}

}  // namespace

void RunMainMenu() {
    for (;;) {
        // Reset on each pass, so nothing is carried over from the previous operation.
        ListedLines = 0;
        KeptCount = 0;
        Session.InputColor = 15;
        DrawMenu();
        InputLine("                          Select => ", 0, 0, 15);
        MenuChoice = Session.InputText;

        // Choices 3 and 6 both call ChangeListing, but only a true result for 6 leaves the loop.
        // Any other input just draws the menu again.
        if (MenuChoice == "1") ViewListings();
        else if (MenuChoice == "2") AddListing();
        else if (MenuChoice == "3") ChangeListing();
        else if (MenuChoice == "4") ShowProgramInfo();
        else if (MenuChoice == "5") Quit();
        else if (MenuChoice == "6" && IsSysop && ChangeListing()) return;
    }
}
