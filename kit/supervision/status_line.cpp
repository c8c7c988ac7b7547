#include "kit/supervision/status_line.h"

#include <string>

#include "driver/console.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Black = 0, Blue = 1, Red = 4, White = 7, Yellow = 14, BlinkingWhite = 23;

// A number as the status line shows it: a leading blank unless negative.
std::string Decimal(float value) {
    std::string text = NumberForm(value);
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string RateText() {
    if (Session.BaudRate == 1) return "Local";
    return std::to_string(Session.BaudRate);
}

std::string NodeText() {
    std::string node = TrimBoth(Decimal(Session.NodeNumber));
    if (node.size() == 1) node += ' ';
    return node;
}

void Write(std::string_view text, int foreground, int background) {
    SetLocalColor(foreground, background);
    WriteLocal(text, 0);
}

void SwitchesText() {
    std::string flags = "(";
    if (Session.PrinterOn == -1) flags += 'P';
    if (Session.BellFlag == -1) flags += 'B';
    if (Session.CallerAlarm == -1) flags += 'A';
    WriteLocal(flags + ")", 0);
}

const char* TerminalType() {
    if (Session.GraphicsMode == 2) return "(AVT)";
    if (Session.GraphicsMode == 1) return "(GR)";
    if (Session.GraphicsMode == 0) return "(NGR)";
    return "()";
}

void FirstLine(int row) {
    LocateLocal(row, 1);
    if (Session.NetworkMode == 1) Write(NodeText(), Yellow, Red);
    else Write("  ", Black, White);
    Write(" (" + RateText() + ") " + Session.UserName, Black, White);
    TabLocal(40);
    SwitchesText();
    TabLocal(46);
    WriteLocal(TerminalType(), 0);
    TabLocal(62);
    WriteLocal("Timeleft : " + Decimal(Session.MinutesLeftNow), 0);
    TabLocal(80);
}

void SecondLine(int row) {
    const std::string program = Session.ProgramName + " " + Session.ProgramVersion;
    const int indent = program.size() < 48 ? static_cast<int>(48 - program.size()) / 2 : 0;
    LocateLocal(row, 1);
    Write(" Palvane 4.0B", Blue, White);
    Write(std::string(indent, ' ') + program, Black, White);
    TabLocal(68);
    WriteLocal(Session.TimeOn, 0);
    std::string exitFlags;
    if (Session.ExitToDos == -1) exitFlags += 'X';
    if (Session.SysopNext == -1) exitFlags += 'N';
    Write(exitFlags, BlinkingWhite, Black);
    SetLocalColor(Black, White);
    if (Session.ExitToDos == 0 && Session.SysopNext == 0) WriteLocal(" ", 0);
    WriteLocal(ClockHourMinute(), 0);
    TabLocal(80);
}

}  // namespace

void ShowStatusLine() {
    int row = 1, column = 1;
    WindowGetCursor(Session.LocalWindow, row, column);
    const int firstRow = Session.StatusHigh != 0 ? 23 : 24;
    ShowLocalCursor(false);
    Session.LocalWindow = 2;
    FirstLine(firstRow);
    SecondLine(firstRow + 1);
    ShowLocalCursor(true);
    SetLocalColor(static_cast<int>(Session.InputColor), static_cast<int>(Session.CurrentBg));
    Session.LocalWindow = 1;
    LocateLocal(row, column);
}
