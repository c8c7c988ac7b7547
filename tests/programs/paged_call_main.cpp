// A door for the tests of paged output: the kit's own start-up (configuration
// file, drop file, "LINE="), then more lines than a page holds with the More
// prompt on, then the closing.
#include <string>

#include "kit/session/close_door.h"
#include "kit/session/door_startup.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

int main(int argc, char** argv) {
    DoorStartup(argc, argv);
    CloseConfigFile();
    Session.GoodbyeLine1 = "Paged call over";
    Session.GoodbyeLine2 = "Returning you to " + Session.BoardName;
    Session.GoodbyeColor1 = 15;
    Session.GoodbyeColor2 = 9;
    Session.PageMode = 1;
    ClearScreen();
    for (int line = 1; line <= 40; ++line) PrintText("Paged line " + std::to_string(line), 0, 1, 7);
    PrintText("All lines shown", 0, 1, 10);
    CloseDoor();
}
