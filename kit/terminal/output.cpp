// Output to both screens: the caller's, through the comm port, and the
// sysop's local main window.
#include "kit/terminal/output.h"

#include <algorithm>
#include <string>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/system/clock.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/time_limit.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/macros.h"
#include "kit/terminal/more_prompts.h"

namespace {

constexpr int LineWidth = 80;
constexpr int MainWindow = 1;

bool Remote() { return Session.BaudRate != 1; }

// LineCount above this ends a page: 23 on a screen of 24 rows.
int PageLines() { return std::max(1, PageScreenRows() - 1); }

void ShowMacro(std::string_view macro) {
    const std::string expansion = ExpandMacro(macro);
    if (expansion.empty()) return;
    SendRemote(expansion);
    WriteLocal(expansion, 0);
}

// A run of plain characters: to the caller and to the local screen, one
// call each.
void ShowPlainRun(std::string_view run) {
    SendRemoteChars(run);
    if (Session.LocalTextOff == 0) WriteLocal(run, 0);
}

// How many blanks a centred text begins with, from the column CenterNext
// asked for.
size_t CentringIndent() {
    const int indent = std::max(0, static_cast<int>(Session.CenterColumn) - LocalCursorColumn());
    Session.CenterColumn = 0;
    return static_cast<size_t>(indent);
}

// The plain characters and the "@" codes of a text, in their order.
void ShowTextAndCodes(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '@') {
            const size_t end = std::min(text.find('@', at), text.size());
            ShowPlainRun(text.substr(at, end - at));
            at = end;
            continue;
        }
        const AtStretch stretch = ReadAtStretch(text, at);
        if (stretch.kind == AtStretch::Kind::Macro) ShowMacro(text.substr(at, stretch.length));
        else ApplyColorCode(stretch);
        at += stretch.length;
    }
}

void CheckTimeLeft(const ClockReading& now) {
    if (Session.TimeCheck == "N") {
        Session.TimeCheck.assign(1, 'Y');
        return;
    }
    Session.MinutesLeftNow = MinutesLeft(now);
    TimeWarnings(Session.MinutesLeftNow);
}

void EndLine() {
    WriteLocal("", 1);
    SendRemote("\r\n");
}

// Both screens rub out the current line from the cursor back to column first.
void RubOutBackTo(int first) {
    const int column = LocalCursorColumn();
    std::string rubOut;
    for (int position = first; position < column; ++position) rubOut += "\b \b";
    if (rubOut.empty()) return;
    WriteLocal(rubOut, 0);
    SendRemote(rubOut);
}

// The status line, then the text, then a look at the carrier.
void ShowText(std::string_view text, const ClockReading& now) {
    ShowStatusLine(now);
    if (text.find('@') == std::string_view::npos) {
        if (!text.empty()) ShowPlainRun(text);
    } else {
        // A macro action may change the field the text lives in: work on a copy.
        ShowTextAndCodes(std::string(text));
    }
    // In a local session this finds only a request from outside to end.
    if (ModemStatus() == 0) CarrierLostExit();
}

}  // namespace

void PrintText(std::string_view text, int beep, int lineEnds, int color) {
    std::string sequence;
    SetColor(sequence, color, static_cast<int>(Session.CurrentBg));
    if (!sequence.empty()) SendRemote(sequence);
    // A time warning may print and ask, and so change the field a text lives
    // in: the text is shown from a copy.
    std::string shown;
    if (Session.CenterColumn != 0) shown.append(CentringIndent(), ' ');
    shown += text;
    if (Session.BlinkFlag == 1) {
        // The caller's terminal stops blinking behind the text; locally the
        // text itself is shown without blinking.
        shown += "\x1b[0m";
        SetLocalColor(color, 0);
        Session.BlinkFlag = 0;
    }
    // One reading of the clock serves the time check and the status line.
    const ClockReading now = ReadClock();
    CheckTimeLeft(now);
    ShowText(shown, now);
    if (beep == 1) Beep();
    if (lineEnds > 0) NewLines(lineEnds);
}

void OutputText(std::string_view text) { ShowText(text, ReadClock()); }

void NewLines(int count) {
    int line = 0;
    const int pageLines = PageLines();
    if (Session.LineCount > pageLines && (Session.PageMode == 1 || Session.PageMode == 2)) {
        const PausePrompt prompt = Session.PageMode == 1 ? PausePrompt::More : PausePrompt::PressKey;
        // A prompt too long for the rest of the line stands on the next one:
        // the first line end takes it there.
        if (count > 0 && !PausePromptFits(prompt)) {
            EndLine();
            ++line;
        }
        if (prompt == PausePrompt::More) MorePrompt();
        else PressKeyPrompt();
    } else if (Session.LineCount > pageLines) {
        Session.LineCount = 0;
    }
    for (; line < count; ++line) EndLine();
    Session.LineCount += static_cast<float>(count);
}

void ClearScreen() {
    Session.LocalWindow = MainWindow;
    Session.LineCount = 0;
    std::string sequence;
    SetColor(sequence, static_cast<int>(Session.CurrentFg), static_cast<int>(Session.CurrentBg));
    WindowClear(MainWindow);
    if (Remote()) {
        if (Session.ClearMode == 1) SendRemote(sequence + "\x1b[2J\x1b[H");
        else if (Session.ClearMode == 0) SendRemote("\f");
    }
    ShowStatusLine();
}

void Beep() {
    if (Session.BellFlag == -1) LocalBell();
    SendRemote("\a");
}

void CenterNext(std::string_view text) {
    const int visible = static_cast<int>(StripCodes(text).size());
    Session.CenterColumn = static_cast<float>(RoundDown((LineWidth - visible) / 2.0));
}

void EraseLine() { RubOutBackTo(1); }

void EraseBack(int column) { RubOutBackTo(column); }
