#include "kit/terminal/line_editing.h"

#include "kit/session/clock_helpers.h"
#include "kit/session/session_state.h"
#include "kit/supervision/chat.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char Backspace = 8;

// A control key other than Enter and Backspace (Ctrl-C, Ctrl-A, a lone ESC)
// is never part of an answer: taken in, it would make the next choice fail.
// FilterControls keeps out the characters above 127 as well.
bool Filtered(unsigned char key) {
    if (key == CarriageReturn || key == Backspace) return false;
    if (key < 32) return true;
    return Session.FilterControls == 1 && key > 127;
}

void Echo(const std::string& key) {
    if (Session.EchoOff != 0) return;
    const std::string& shown = Session.EchoMask.empty() ? key : Session.EchoMask;
    // The caller waits for the echo; the sysop's screen is painted after.
    SendRemote(shown);
    WriteLocal(shown, 0);
}

void RubOut() {
    // Without this, backspace would eat into the prompt.
    if (Session.InputText.empty()) return;
    Session.InputText.pop_back();
    SendRemote("\b \b");
    WriteLocal("\b \b", 0);
}

bool FinishLine() {
    if (Session.UpperInput == 1) {
        Session.InputText = UpperCase(Session.InputText);
    }
    if (Session.NoLineEnd == 0) NewLines(1);
    else Session.NoLineEnd = 0;
    return true;
}

}  // namespace

bool TakeKey(InputCall& call, const TypedKey& key) {
    // Unsigned, so that bytes above 127 do not compare as negative.
    const auto code = static_cast<unsigned char>(key.text[0]);
    if (Filtered(code)) return false;
    if (code == CarriageReturn) {
        if (!call.chatting) return FinishLine();
        ChatLineEnd();
        return false;
    }
    if (code == Backspace) {
        RubOut();
        return false;
    }
    if (Session.AllowedKeys.find(key.text[0]) == std::string::npos) return false;
    if (call.maxLength == -1) {
        Session.InputText = key.text;
        Echo(key.text);
        return FinishLine();
    }
    // A key beyond the limit is dropped without an echo and without renewing the deadline; 0 sets
    // no limit.
    if (call.maxLength > 0 && Session.InputText.size() >= static_cast<size_t>(call.maxLength)) return false;
    if (call.chatting) ShowTypistColor(key.bySysop);
    Session.InputText += key.text;
    call.deadline = KeyboardDeadlineFromNow();
    Echo(key.text);
    return false;
}

void ShowPrompt(const InputCall& call) {
    // With the count at 0, the line ends below cannot start a page pause.
    Session.LineCount = 0;
    PrintText(call.prompt, 0, 0, call.promptColor);
    if (call.lineEnds > 0) NewLines(call.lineEnds);
    // A copy: a macro in the typed line may run a prompt that reads a new line.
    PrintText(std::string(Session.InputText), 0, 0, static_cast<int>(Session.InputColor));
    std::string sequence;
    SetColor(sequence, static_cast<int>(Session.InputColor), static_cast<int>(Session.CurrentBg));
    SendRemote(sequence);
}

double KeyboardDeadlineFromNow() { return CallClockSeconds() + Session.KeyboardTimeout; }
