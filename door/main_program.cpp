/*
 * Sorts out what the command line asks for, then either runs that command and exits with its
 * status or starts a call. For a call it sets up the session, the goodbye lines and the caller's
 * identity, and then alternates between opening the data file and running the menu.
 */
#include "door/main_program.h"

#include <cstdlib>

#include "door/check_command.h"
#include "door/data_file.h"
#include "door/door_state.h"
#include "door/import_command.h"
#include "door/main_menu.h"
#include "door/program_options.h"
#include "door/share_command.h"
#include "kit/session/door_startup.h"
#include "kit/session/session_state.h"
#include "kit/supervision/watch_console.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

void DoorMain(int argc, char** argv) {
    const ProgramRequest request = ReadProgramRequest(argc, argv);
    // Skips the program name and the option; a request other than RunDoor implies that argc is at
    // least 2.
    if (request == ProgramRequest::Watch) std::exit(RunWatchCommand(argc - 2, argv + 2));
    if (request == ProgramRequest::Import) std::exit(RunImportCommand(argc, argv));
    if (request == ProgramRequest::Check) std::exit(RunCheckCommand(argc - 2, argv + 2));
    if (request == ProgramRequest::CheckShare) std::exit(RunCheckShareCommand(argc - 2, argv + 2));
    // Help and Version are what is left here, and this call does not return.
    if (request != ProgramRequest::RunDoor) AnswerProgramRequest(request);
    DoorStartup(argc, argv);
    Session.ProgramName = "Tarvell.Exe";
    Session.ProgramVersion = TarvellVersion;
    ClearScreen();
    CloseConfigFile();
    Session.GoodbyeLine1 = "Thanks for using @X0ETarvell";
    Session.GoodbyeLine2 = "Returning you to " + Session.BoardName;
    Session.GoodbyeColor1 = 15;
    Session.GoodbyeColor2 = 9;
    CallerName = Session.UserName;
    // Letter case is ignored in this comparison; the result opens menu choice 6.
    IsSysop = UpperCase(Session.UserName) == UpperCase(Session.SysopName);
    // A finished deletion comes back here: the data file is opened anew
    // before the menu is drawn again.
    for (;;) {
        OpenDataFile();
        RunMainMenu();
    }
}
