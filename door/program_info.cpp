/*
 * Prints the program's information screen and the table of abbreviations, and offers the ENTER
 * pause that ends a screen.
 */
#include "door/program_info.h"

#include <string>

#include "door/door_state.h"
#include "door/list_screen.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

struct InfoLine {
    std::string text;
    int color;
};

}  // namespace

// Takes eight lines: two blank ones, the heading, four rows and the closing rule. ViewListings
// counts on that number when it decides whether to pause, so change both together.
void ShowAbbreviations() {
    NewLines(1);
    // The title has 26 characters, and 27 + 26 + 26 makes 79, the width of the closing rule.
    PrintText(Dashes(27) + "BBS Software Abbreviations" + Dashes(26), 0, 1, 15);
    PrintText("MAX   -Maximus BBS    OPUS  -Opus BBS    TRITL -Tritel BBS    SUPER -Super BBS ", 0, 1, 13);
    PrintText("TELGD -TeleGard       QBBS  -Quick BBS   OMEGA -Omega BBS     SPITF -SpitFire", 0, 1, 13);
    PrintText("WILD  -WildCat BBS    PCBRD -PCBoard     SRCHL -Search Light  TAG   -TAG BBS", 0, 1, 13);
    PrintText("RA    -Remote Access  OTHER -BBS not listed", 0, 1, 13);
    PrintText(Dashes(79), 0, 1, 15);
    NewLines(1);
}

void PressEnterPause() {
    InputLine("                          Press @X0F[@X0EENTER@X0F] @X09to continue.", 0, 0, 9);
}

void ShowProgramInfo() {
    const InfoLine lines[] = {
        {Dashes(27), 9},
        {"Tarvell Version 1.03", 15},
        {"BBS Listing Database", 14},
        {"Written by  Wendel Harrowgate", 11},
        {"@X09Lantern @X0BHill @X0EBBS", 9},
        {"(555) 014-2277", 11},
        {"FidoNet @X0F1:999/412", 10},
        {Dashes(27), 9},
    };
    ClearScreen();
    NewLines(5);
    for (const InfoLine& line : lines) {
        CenterNext(line.text);
        PrintText(line.text, 0, 1, line.color);
    }
    NewLines(2);
    // Only the menu's choice 4 waits here; quitting shows the same screen and goes on by itself.
    if (MenuChoice == "4") PressEnterPause();
}
