#include "kit/session/local_login.h"

#include <string>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "kit/session/drop_common.h"
#include "kit/session/fatal_exit.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "listfile/upper_case.h"

namespace {

constexpr int LocalMinutes = 500;
constexpr int Window = 1;

void ShowPrompt(const char* prompt, int color) {
    WindowSetAttribute(Window, ColorAttribute(color, 0));
    WindowWrite(Window, prompt);
}

// One line typed on the local keyboard, echoed; Backspace rubs out, Enter
// ends it. Function and cursor keys and control characters type nothing.
std::string ReadLocalLine() {
    std::string line;
    for (;;) {
        const std::string key = LocalTerminalReadKey();
        if (key.empty()) {
            // No key yet: wait here before asking again instead of spinning.
            WaitForActivity(1.0);
            continue;
        }
        if (key.size() != 1) continue;
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (c == '\r' || c == '\n') {
            WindowWrite(Window, "\r\n");
            return line;
        }
        if (c == 8) {
            // On an empty line Backspace does nothing; otherwise it would rub out the prompt, and
            // pop_back on an empty string is undefined.
            if (!line.empty()) {
                line.pop_back();
                WindowWrite(Window, "\b \b");
            }
            continue;
        }
        if (c < 32 || c == 127) continue;
        line += key;
        WindowWrite(Window, key);
    }
}

}  // namespace

void LocalLogin() {
    // Without the sysop's terminal nobody could type the name: say so rather
    // than wait for ever.
    if (!LocalTerminalPresent())
        FatalStartupMessage("Local mode needs the sysop's terminal on standard input and output!", 12);

    Session.DataBits = 8;
    Session.SysopName = Session.SysopFirstName + " " + Session.SysopLastName;
    Session.BaudRate = 1;
    Session.MessageNumber = 0;
    Session.ByteLimit = 999;
    Session.CallinfoLine9 = 0;
    Session.UserRecordNumber = 0;

    WindowSetAttribute(Window, ColorAttribute(7, 0));
    WindowClear(Window);
    ShowPrompt("Please enter your full complete name? ", 14);
    // Stored before SplitUserName, which takes no argument and works from Session.
    Session.UserName = UpperCase(TrimBoth(ReadLocalLine()));
    SplitUserName();

    ShowPrompt("Do you want ANSI graphics (Y/N)? ", 10);
    const std::string answer = ReadLocalLine();
    // The first character decides, untrimmed: "yes" gives 1, while " y" or Enter alone gives 0.
    Session.GraphicsMode = !answer.empty() && UpperCase(answer.substr(0, 1)) == "Y" ? 1 : 0;

    Session.CommPort = 0;
    // Started after both prompts, so that typing the answers does not use up the 500 minutes.
    StartCallClock(LocalMinutes);

    Session.BellFlag = -1;
    Session.CallerAlarm = -1;
    Session.DisplayOn = 0;
    Session.PrinterOn = 0;
    Session.NodeNumber = 1;
    Session.Conference = 0;
    FinishReading();
}
