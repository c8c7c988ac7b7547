/*
 * Runs a sysop chat on top of an input call in progress. StartChat parks the half-typed input and
 * its limits in the InputCall, and EndChat puts them back, so the two must be paired on the same
 * call. Between them Session.InputText holds the current chat line.
 */
#include "kit/supervision/chat.h"

#include "driver/watch/watch_server.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/session_state.h"
#include "kit/supervision/time_limit.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/output.h"

namespace {
constexpr int SysopColor = 10;
constexpr int KeepColor = -5;
}  // namespace

void StartChat(InputCall& call) {
    NewLines(3);
    PrintText("Sysop started chat at " + ClockHourMinute(), 0, 1, 15);
    NewLines(1);
    const std::string greeting =
        "Hello, " + Session.UserName + ". This is " + Session.SysopName + ". ";
    PrintText(greeting, 0, 0, SysopColor);
    call.savedText = Session.InputText;
    // The greeting counts as typed text, so the line's length matches what already stands on the
    // row when a wrap is worked out.
    Session.InputText = greeting;
    call.savedMaxLength = call.maxLength;
    call.maxLength = 0;
    call.savedAllowedKeys = Session.AllowedKeys;
    Session.AllowedKeys = Session.DefaultKeys;
    call.savedEchoMask = Session.EchoMask;
    Session.EchoMask.clear();
    call.chatting = true;
    call.chatStart = CallClockSeconds();
    WatchNoteActivity("chatting with the caller");
}

void EndChat(InputCall& call) {
    call.chatting = false;
    WatchNoteActivity("");
    NewLines(3);
    PrintText("Sysop ended chat at " + ClockHourMinute(), 0, 1, 15);
    Session.InputText.clear();
    NewLines(2);
    Session.AllowedKeys = call.savedAllowedKeys;
    Session.EchoMask = call.savedEchoMask;
    call.maxLength = call.savedMaxLength;
    CreditChatTime(call.chatStart);
    // Restored last, since the chat's text was cleared from the same field above.
    Session.InputText = call.savedText;
}

void ChatWordWrap() {
    std::string& line = Session.InputText;
    const auto blank = line.rfind(' ');
    if (blank == std::string::npos) {
        // One word fills the line: end the line there, typing goes on below.
        line.clear();
        NewLines(1);
        return;
    }
    // For "over the lazy do" the last blank is at index 13: erasing starts from 14, the blank's
    // place counted from 1, and "do" is carried down.
    EraseBack(static_cast<int>(blank) + 1);
    NewLines(1);
    line.erase(0, blank + 1);
    PrintText(std::string(line), 0, 0, KeepColor);
}

void ChatLineEnd() {
    Session.InputText.clear();
    Session.LineCount -= 1;
    NewLines(1);
}

void ShowTypistColor(bool bySysop) {
    std::string sequence;
    // The caller's side uses the session's input colour; the background stays the same for both.
    const int color = bySysop ? SysopColor : static_cast<int>(Session.InputColor);
    SetColor(sequence, color, static_cast<int>(Session.CurrentBg));
    SendRemote(sequence);
}
