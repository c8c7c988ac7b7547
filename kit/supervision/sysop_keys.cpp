#include "kit/supervision/sysop_keys.h"

#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/serial_driver.h"
#include "driver/system/program_end.h"
#include "driver/watch/watch_server.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/supervision/screen_save.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/sysop_shell.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/line_editing.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

constexpr int ScanF3 = 61;
constexpr int ScanF4 = 62;
constexpr int ScanF5 = 63;
constexpr int ScanF7 = 65;
constexpr int ScanF8 = 66;
constexpr int ScanAltX = 45;
constexpr int ScanAltN = 49;

void Toggle(float& flag) {
    if (flag == -1) flag = 0;
    else if (flag == 0) flag = -1;
}

void ToggleShown(float& flag) {
    Toggle(flag);
    ShowStatusLine();
}

[[noreturn]] void SendBackToBoard() {
    NewLines(3);
    PrintText("Sysop requested you return to " + Session.BoardName + "...", 1, 1, 12);
    NoteCallEnd("the sysop sent the caller back");
    CloseDoor();
}

bool CallIsRemote() { return Session.BaudRate != 1; }

// The message that the caller reads during the shell must have left before
// the driver lets go of the line; a stalled line is not waited for long.
void LetPendingOutputGo() {
    const timespec pause{0, 10'000'000};
    for (int turn = 0; turn < 200; ++turn) {
        int16_t sent = 0;
        int16_t pending = 0;
        if (ComTxCounts(CommPortNumber(), sent, pending) != 0 || pending == 0) return;
        nanosleep(&pause, nullptr);
    }
}

// The screen before the shell, kept in memory as well as in the file, so
// that it comes back even when the file cannot be written or read.
struct SavedScreen {
    std::array<uint8_t, VideoMemorySize> cells{};
    bool fileCreated = false;
};

void SaveScreen(SavedScreen& saved) {
    std::memcpy(saved.cells.data(), VideoMemory(), VideoMemorySize);
    WriteScreenSave(ScreenSaveFileName, Session.VideoSegment, saved.cells.data(), saved.fileCreated);
}

void RestoreScreen(const SavedScreen& saved) {
    std::memcpy(VideoMemory(), saved.cells.data(), VideoMemorySize);
    ReadScreenSave(ScreenSaveFileName, Session.VideoSegment, VideoMemory());
    if (saved.fileCreated) std::remove(ScreenSaveFileName);
    VideoMemoryChanged();
}

// While the sysop is in the shell: the board asked the door to end (a
// signal), or the caller hung up.
bool CallMustEnd() { return EndRequested() || (CallIsRemote() && ComCarrierDetect(CommPortNumber()) == 0); }

// The shell runs where F5 was typed: the door's own terminal or a watching one.
void RunShellWhereAsked(bool onWatcher) {
    if (onWatcher) {
        std::error_code unknown;
        WatchRunShell(std::filesystem::current_path(unknown).string(), CallMustEnd);
    } else {
        LocalTerminalSuspend();
        RunSysopShell(CallMustEnd);
        LocalTerminalResume();
    }
}

void ShellToDos(double& deadline) {
    const bool onWatcher = WatchShellWanted();
    // Without a terminal for the sysop there is nobody to type into a shell.
    if (!onWatcher && !LocalTerminalPresent()) return;
    NewLines(2);
    PrintText("Sysop has exited to DOS, please wait...", 0, 1, 11);
    SavedScreen saved;
    SaveScreen(saved);
    if (CallIsRemote()) {
        LetPendingOutputGo();
        ComSuspend(CommPortNumber());
    }
    RunShellWhereAsked(onWatcher);
    if (CallIsRemote()) ComResume(CommPortNumber());
    RestoreScreen(saved);
    // A call that had to end meanwhile ends now, as for a hang-up at a prompt.
    if (ModemStatus() == 0) CarrierLostExit();
    NewLines(2);
    PrintText("Thank you for waiting!", 0, 1, 11);
    deadline = KeyboardDeadlineFromNow();
}

}  // namespace

void SysopKey(const std::string& key, double& deadline) {
    if (key.size() != 2 || key[0] != '\0') return;
    switch (static_cast<unsigned char>(key[1])) {
        case ScanF8:
            SendBackToBoard();
        case ScanF3:
            ToggleShown(Session.PrinterOn);
            break;
        case ScanF4:
            ToggleShown(Session.BellFlag);
            break;
        case ScanF5:
            ShellToDos(deadline);
            break;
        case ScanF7:
            ToggleShown(Session.CallerAlarm);
            break;
        case ScanAltX:
            Toggle(Session.ExitToDos);
            Session.SysopNext = 0;
            ShowStatusLine();
            break;
        case ScanAltN:
            Toggle(Session.SysopNext);
            Session.ExitToDos = 0;
            ShowStatusLine();
            break;
        default:
            break;
    }
}
