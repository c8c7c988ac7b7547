#include "kit/session/close_door.h"

#include <cstdlib>
#include <string>

#include "driver/serial/serial_driver.h"
#include "driver/system/program_end.h"
#include "driver/system/system_services.h"
#include "driver/watch/watch_server.h"
#include "kit/session/call_log.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/drop_files.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/key_wait.h"
#include "kit/terminal/output.h"

namespace {

std::string endReason;

void BuiltInClosingText() {
    PrintText("Closing Door ", 0, 0, 10);
    for (int dot = 0; dot < 3; ++dot) {
        PauseSeconds(1);
        PrintText(". ", 0, 0, 13);
    }
    PrintText("@X0CClick!", 0, 1, 12);
    PrintText("@X0EReturning you to @BOARDNAME@ @X0D. . . @X0FPlease wait @X0D. . .", 0, 1, 14);
}

bool OutOfRange(float color) { return color == 0 || color > 15; }

void ClosingText() {
    if (Session.GoodbyeColor1 == -1) return;
    if (TrimBoth(Session.GoodbyeLine1).empty()) {
        BuiltInClosingText();
        return;
    }
    if (OutOfRange(Session.GoodbyeColor1)) Session.GoodbyeColor1 = 10;
    if (OutOfRange(Session.GoodbyeColor2)) Session.GoodbyeColor2 = 13;
    PrintText(Session.GoodbyeLine1, 0, 1, static_cast<int>(Session.GoodbyeColor1));
    PrintText(Session.GoodbyeLine2, 0, 1, static_cast<int>(Session.GoodbyeColor2));
}

void WriteBack() {
    const std::string& kind = Session.DropKind;
    if (kind == "PCB14") WritePcb14();
    else if (kind == "PCB121" || kind == "PCB122") WritePcb12();
    else if (kind == "DOORSYS") WriteDoorSys();
    else if (kind == "WILDCAT") WriteCallinfo();
    else if (kind == "RBBS") WriteDorinfo();
}

}  // namespace

void NoteCallEnd(std::string_view reason) {
    if (endReason.empty()) endReason = reason;
}

void CloseDoor() {
    // A carrier loss or time-up found inside the closing text starts CloseDoor
    // again from here; that inner run ends the program, so the drop file is
    // written once. Each of those causes fires only once.
    ClosingText();
    // The caller's terminal goes back to its own colours for whatever
    // follows the door (the board, or a shell prompt).
    if (Session.GraphicsMode != 0) SendRemote("\x1b[0m");
    WriteBack();
    LogCallEnd(endReason);
    WatchNoteEnd("The call ended: " + (endReason.empty() ? std::string("the caller quit") : endReason));
    if (Session.NetworkMode == 1) SetSharingRetry(3, 1);
    if (Session.BaudRate != 1 && Session.ComPortName != "COM0:") {
        const int16_t port = CommPortNumber();
        ComSetCtsFlow(port, 0);
        ComClose(port);
    }
    // The program-end restorers give the sysop's terminal and the line back.
    std::exit(0);
}

void CarrierLostExit() {
    NoteCallEnd(EndRequestSignal() != 0 ? "ended by " + SignalName(EndRequestSignal()) : "carrier lost");
    SetLocalColor(12, 0);
    WriteLocal("", 1);
    if (const std::string failure = ComLineFailure(CommPortNumber()); !failure.empty())
        WriteLocal("The caller's line failed: " + failure, 1);
    WriteLocal("Carrier Dropped...", 1);
    LeaveCallerLine();
    CloseDoor();
}
