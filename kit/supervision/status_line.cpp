#include "kit/supervision/status_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "driver/console/console.h"
#include "driver/system/clock.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Black = 0, Blue = 1, Red = 4, White = 7, Yellow = 14, BlinkingWhite = 23;
constexpr int StatusWindow = 2;
constexpr int LastColumn = 80;

std::string NodeText() {
    std::string node = TrimBoth(Decimal(Session.NodeNumber));
    if (node.size() == 1) node += ' ';
    return node;
}

const char* TerminalType() {
    if (Session.GraphicsMode == 2) return "(AVT)";
    if (Session.GraphicsMode == 1) return "(GR)";
    if (Session.GraphicsMode == 0) return "(NGR)";
    return "()";
}

// A field ends before the column the next one is tabbed to, whatever its
// text: a long name never pushes the rest off the line or scrolls the window,
// and a control character in it shows as a blank instead of acting.
void WriteField(std::string_view text, int nextColumn) {
    std::string shown(text.substr(0, static_cast<size_t>(std::max(0, nextColumn - LocalCursorColumn()))));
    std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    WriteLocal(shown, 0);
}

void FirstLine(int row) {
    LocateLocal(row, 1);
    const bool network = Session.NetworkMode == 1;
    SetLocalColor(network ? Yellow : Black, network ? Red : White);
    WriteField(network ? NodeText() : "  ", 40);
    SetLocalColor(Black, White);
    const std::string rate = Session.BaudRate == 1 ? "Local" : std::to_string(Session.BaudRate);
    WriteField(" (" + rate + ") " + Session.UserName, 40);
    TabLocal(40);
    std::string switches = "(";
    if (Session.PrinterOn == -1) switches += 'P';
    if (Session.BellFlag == -1) switches += 'B';
    if (Session.CallerAlarm == -1) switches += 'A';
    WriteField(switches + ")", 46);
    TabLocal(46);
    WriteField(TerminalType(), 62);
    TabLocal(62);
    WriteField("Timeleft : " + Decimal(Session.MinutesLeftNow), LastColumn);
    TabLocal(LastColumn);
}

void SecondLine(int row, const ClockReading& now) {
    const std::string program = Session.ProgramName + ' ' + Session.ProgramVersion;
    const size_t indent = program.size() < 48 ? (48 - program.size()) / 2 : 0;
    LocateLocal(row, 1);
    SetLocalColor(Blue, White);
    WriteLocal(" Palvane 4.0B", 0);
    SetLocalColor(Black, White);
    WriteField(std::string(indent, ' ') + program, 68);
    TabLocal(68);
    WriteField(Session.TimeOn, 73);
    SetLocalColor(BlinkingWhite, Black);
    std::string switches;
    if (Session.ExitToDos == -1) switches += 'X';
    if (Session.SysopNext == -1) switches += 'N';
    WriteField(switches, LastColumn);
    SetLocalColor(Black, White);
    if (Session.ExitToDos == 0 && Session.SysopNext == 0) WriteField(" ", LastColumn);
    WriteField(ClockHourMinute(now), LastColumn);
    TabLocal(LastColumn);
}

// Everything the line is drawn from. The line is shown before every text,
// so it is drawn only when one of these changed, or its cells did.
auto Figures(const int& firstRow, const int& clockMinute) {
    return std::tie(firstRow, clockMinute, Session.BaudRate, Session.NetworkMode, Session.NodeNumber,
                    Session.PrinterOn, Session.BellFlag, Session.CallerAlarm, Session.GraphicsMode,
                    Session.MinutesLeftNow, Session.ExitToDos, Session.SysopNext);
}
auto Texts() { return std::tie(Session.UserName, Session.ProgramName, Session.ProgramVersion, Session.TimeOn); }

// The inputs' values, as the last drawing took them.
template <typename... Fields>
std::tuple<std::decay_t<Fields>...> ValuesOf(const std::tuple<Fields&...>&);
using DrawnFigures = decltype(ValuesOf(Figures(0, 0)));
using DrawnTexts = decltype(ValuesOf(Texts()));

constexpr size_t StatusBytes = 2 * ScreenColumns * 2;  // the two rows' cells

DrawnFigures drawnFigures;
DrawnTexts drawnTexts;
uint8_t drawnCells[StatusBytes];  // as the last drawing left them

const uint8_t* StatusCells(int firstRow) { return VideoMemory() + (firstRow - 1) * ScreenColumns * 2; }

int ClockMinute(const ClockReading& clock) { return static_cast<int>(clock.secondsSinceMidnight / 60); }

// The line stands as drawn: its inputs, its cells and the status window's
// cursor, which drawing leaves behind the second row.
bool StillShown(int firstRow, const ClockReading& clock) {
    int row = 0, column = 0;
    WindowGetCursor(StatusWindow, row, column);
    return row == firstRow + 1 && column == LastColumn && drawnFigures == Figures(firstRow, ClockMinute(clock)) &&
           drawnTexts == Texts() &&
           std::memcmp(StatusCells(firstRow), drawnCells, StatusBytes) == 0;
}

}  // namespace

void ShowStatusLine() { ShowStatusLine(ReadClock()); }

void ShowStatusLine(const ClockReading& clock) {
    const int savedFrom = Session.LocalWindow;
    int row = 1, column = 1;
    WindowGetCursor(savedFrom, row, column);
    const int firstRow = Session.StatusHigh != 0 ? 23 : 24;
    Session.LocalWindow = StatusWindow;
    if (!StillShown(firstRow, clock)) {
        // The local cursor is hidden only while the line is drawn.
        ShowLocalCursor(false);
        FirstLine(firstRow);
        SecondLine(firstRow + 1, clock);
        drawnFigures = Figures(firstRow, ClockMinute(clock));
        drawnTexts = Texts();
        std::memcpy(drawnCells, StatusCells(firstRow), StatusBytes);
        ShowLocalCursor(true);
    }
    SetLocalColor(static_cast<int>(Session.InputColor), static_cast<int>(Session.CurrentBg));
    Session.LocalWindow = 1;
    LocateLocal(row, column);
}
