// Output to both screens: the caller's, through the comm port, and the
// sysop's local main window.
#include "kit/terminal/output.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver/comm_port.h"
#include "driver/console.h"
#include "driver/local_terminal.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/session_state.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/time_limit.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/macros.h"
#include "kit/terminal/more_prompts.h"
#include "kit/terminal/text_copy.h"

namespace {

constexpr int LineWidth = 80;
constexpr int PageLines = 23;  // LineCount above this ends a page
constexpr int MainWindow = 1;

bool Remote() { return Session.BaudRate != 1; }

// The page is full: the next line end first asks the caller to go on.
bool PageFull() { return Session.LineCount > PageLines; }

int LocalCursorColumn() {
    int row = 1, column = 1;
    WindowGetCursor(Session.LocalWindow, row, column);
    return column;
}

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

// Blanks for a centred text, from the column CenterNext asked for.
void AppendCentringIndent(TextCopy& shown) {
    const int indent = std::max(0, static_cast<int>(Session.CenterColumn) - LocalCursorColumn());
    Session.CenterColumn = 0;
    for (int blank = 0; blank < indent; ++blank) shown.Append(' ');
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
        else ApplyColourCode(stretch);
        at += stretch.length;
    }
}

void CheckTimeLeft() {
    if (Session.TimeCheck == "N") {
        Session.TimeCheck.assign(1, 'Y');
        return;
    }
    Session.MinutesLeftNow = MinutesLeft();
    TimeWarnings(Session.MinutesLeftNow);
}

// The time check before a text when it is known to print nothing.
void CheckTimeLeftQuietly() {
    if (Session.TimeCheck == "N") Session.TimeCheck.assign(1, 'Y');
}

// Whether nothing that PrintText does between sending the colour and the
// text can reach the caller: no indent, no blink reset, no code or macro and
// no time warning. The two then go out in one driver call. Works out the
// minutes left when the time check would.
bool ColourJoinsText(std::string_view text) {
    if (!Remote() || Session.CenterColumn != 0 || Session.BlinkFlag == 1) return false;
    if (text.find('@') != std::string_view::npos) return false;
    if (Session.TimeCheck == "N") return true;
    Session.MinutesLeftNow = MinutesLeft();
    return !TimeWarningDue(Session.MinutesLeftNow);
}

// OutputText for a text without codes whose remote copy already went out.
void ShowSentText(std::string_view text) {
    ShowStatusLine();
    if (!text.empty() && Session.LocalTextOff == 0) WriteLocal(text, 0);
    if (ModemStatus() == 0) CarrierLostExit();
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

// The colour sequence is a view of ChooseColor's: it goes out before anything
// here can choose a colour again.
void PrintTextInSteps(std::string_view sequence, std::string_view text, int colour) {
    if (!sequence.empty()) SendRemote(sequence);
    // A time warning may print and ask, and so change the field text lives in.
    TextCopy shown;
    if (Session.CenterColumn != 0) AppendCentringIndent(shown);
    shown.Append(text);
    if (Session.BlinkFlag == 1) {
        // The caller's terminal stops blinking behind the text; locally the
        // text itself is shown without blinking.
        shown.Append("\x1b[0m");
        SetLocalColor(colour, 0);
        Session.BlinkFlag = 0;
    }
    CheckTimeLeft();
    OutputText(shown.View());
}

}  // namespace

void PrintText(std::string_view text, int beep, int lineEnds, int colour) {
    const std::string_view sequence = ChooseColor(colour, static_cast<int>(Session.CurrentBg));
    if (!sequence.empty() && ColourJoinsText(text)) {
        TextCopy both(sequence);
        both.Append(text);
        SendRemote(both.View());
        CheckTimeLeftQuietly();
        ShowSentText(text);
    } else {
        PrintTextInSteps(sequence, text, colour);
    }
    if (beep == 1) Beep();
    if (lineEnds > 0) NewLines(lineEnds);
}

namespace {

// A row's texts and its line ends are one console call.
constexpr size_t MostRowTexts = 7;

// Whether a code or macro is among the texts. Texts that lie back to back (a
// record's fields) are searched in one go.
bool AnyCode(std::span<const ColouredText> texts) {
    const auto hasCode = [](const char* start, size_t length) {
        return std::string_view(start, length).find('@') != std::string_view::npos;
    };
    const char* start = nullptr;
    size_t length = 0;
    for (const ColouredText& each : texts) {
        if (start != nullptr && start + length == each.text.data()) {
            length += each.text.size();
            continue;
        }
        if (hasCode(start, length)) return true;
        start = each.text.data();
        length = each.text.size();
    }
    return hasCode(start, length);
}

// Row `at` of rows of textsPerRow texts each, and the count rows after it;
// the last row may be short.
std::span<const ColouredText> RowsAt(std::span<const ColouredText> texts, size_t textsPerRow, size_t at,
                                     size_t count = 1) {
    const size_t first = at * textsPerRow;
    return texts.subspan(first, std::min(count * textsPerRow, texts.size() - first));
}

// Whether every text of rows of textsPerRow texts would go out as
// ColourJoinsText allows, with nothing printed between them. Only the first
// of the time checks may be skipped ("N"); the ones after it would be real.
bool RowsJoin(std::span<const ColouredText> texts, size_t textsPerRow) {
    if (textsPerRow > MostRowTexts || Session.TimeCheck == "N") return false;
    return !AnyCode(texts) && ColourJoinsText({});
}

// A joined row: its texts to the main window in one console call, and each
// behind its colour sequence to remote; then its line endings on both.
template <typename Copy>
void AddJoinedRow(std::span<const ColouredText> texts, std::string_view lineEndings, Copy& remote) {
    AttributedText local[MostRowTexts + 1];
    size_t runs = 0;
    // With the local text off the local colour still changes.
    const bool localText = Session.LocalTextOff == 0;
    for (const ColouredText& each : texts) {
        const ColourChoice choice = PickColor(each.colour, static_cast<int>(Session.CurrentBg));
        // A sequence from the table has the table's one length: copied as such,
        // it is copied in place.
        constexpr size_t Known = sizeof colour_table::KnownSequence::bytes;
        if (choice.sequence.size() == Known) remote.Append(std::string_view(choice.sequence.data(), Known));
        else remote.Append(choice.sequence);
        remote.Append(each.text);
        local[runs++] = {localText ? each.text : std::string_view(), choice.localAttribute};
    }
    remote.Append(lineEndings);
    local[runs++] = {lineEndings, -1};
    WindowWriteRuns(Session.LocalWindow, std::span(local, runs));
}

// Rows that join, each followed by lineEndings, on both screens behind one
// set of the checks made before every text; the caller gets them in one piece.
template <typename Copy>
void PrintJoinedRows(std::span<const ColouredText> texts, size_t textsPerRow, size_t rows,
                     std::string_view lineEndings) {
    ShowStatusLine();
    Copy remote;
    for (size_t at = 0; at < rows; ++at) AddJoinedRow(RowsAt(texts, textsPerRow, at), lineEndings, remote);
    SendRemote(remote.View());
    if (ModemStatus() == 0) CarrierLostExit();
}

// How many of the rows, from the first on, go out together: they join, and
// no page prompt comes before any of their line ends.
size_t RowsJoining(std::span<const ColouredText> texts, size_t textsPerRow, size_t rows) {
    if (PageFull()) return 0;
    rows = std::min(rows, static_cast<size_t>(std::floor(PageLines - Session.LineCount)) + 1);
    return RowsJoin(RowsAt(texts, textsPerRow, 0, rows), textsPerRow) ? rows : 0;
}

}  // namespace

void PrintTexts(std::span<const ColouredText> texts, int lineEnds) {
    if (!RowsJoin(texts, texts.size())) {
        for (const ColouredText& each : texts) PrintText(each.text, 0, 0, each.colour);
    } else {
        // Line ends that no prompt would come before go with the row.
        TextCopy lineEndings;
        if (lineEnds > 0 && !PageFull()) {
            for (int line = 0; line < lineEnds; ++line) lineEndings.Append("\r\n");
            Session.LineCount += static_cast<float>(lineEnds);
            lineEnds = 0;
        }
        PrintJoinedRows<TextCopy>(texts, texts.size(), 1, lineEndings.View());
    }
    if (lineEnds > 0) NewLines(lineEnds);
}

void PrintRows(std::span<const ColouredText> texts, size_t textsPerRow) {
    const size_t rows = textsPerRow == 0 ? 0 : (texts.size() + textsPerRow - 1) / textsPerRow;
    for (size_t at = 0; at < rows;) {
        const std::span<const ColouredText> rest = RowsAt(texts, textsPerRow, at, rows - at);
        const size_t joined = RowsJoining(rest, textsPerRow, rows - at);
        if (joined == 0) {
            PrintTexts(RowsAt(texts, textsPerRow, at), 1);
            ++at;
            continue;
        }
        Session.LineCount += static_cast<float>(joined);
        PrintJoinedRows<PageCopy>(rest, textsPerRow, joined, "\r\n");
        at += joined;
    }
}

void OutputText(std::string_view text) {
    ShowStatusLine();
    if (text.find('@') == std::string_view::npos) {
        if (!text.empty()) ShowPlainRun(text);
    } else {
        // A macro action may change the field the text lives in: work on a copy.
        const TextCopy own(text);
        ShowTextAndCodes(own.View());
    }
    // In a local session this finds only a request from outside to end.
    if (ModemStatus() == 0) CarrierLostExit();
}

void NewLines(int count) {
    if (PageFull()) {
        if (Session.PageMode == 1) MorePrompt();
        else if (Session.PageMode == 2) PressKeyPrompt();
        else Session.LineCount = 0;
    }
    for (int line = 0; line < count; ++line) {
        WriteLocal("", 1);
        SendRemote("\r\n");
    }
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
    Session.CenterColumn = static_cast<float>(std::floor((LineWidth - visible) / 2.0));
}

void EraseLine() { RubOutBackTo(1); }

void EraseBack(int column) { RubOutBackTo(column); }
