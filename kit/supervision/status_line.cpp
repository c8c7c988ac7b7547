#include "kit/supervision/status_line.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/console.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Black = 0, Blue = 1, Red = 4, White = 7, Yellow = 14, BlinkingWhite = 23;
constexpr int StatusWindow = 2;

// A number as the status line shows it: a leading blank unless negative.
// The line is shown before every text, so the last value's form is kept.
class DecimalText {
public:
    const std::string& Of(float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (!known_ || bits != bits_) {
            text_ = NumberForm(value);
            if (!text_.empty() && text_.back() == ' ') text_.pop_back();
            bits_ = bits;
            known_ = true;
        }
        return text_;
    }

private:
    bool known_ = false;
    uint32_t bits_ = 0;
    std::string text_;
};

DecimalText nodeDecimal, minutesDecimal;

// The status line's drawing as a list of steps, so that a drawing can be
// compared with the last one before anything is written.
class Drawing {
public:
    void Clear() { steps_.clear(); }
    void Locate(int row) { steps_.push_back({Step::Locate, row, 0, {}}); }
    void Colour(int foreground, int background) { steps_.push_back({Step::Colour, foreground, background, {}}); }
    void Tab(int column) { steps_.push_back({Step::Tab, column, 0, {}}); }
    void Text(std::string text) { steps_.push_back({Step::Text, 0, 0, std::move(text)}); }
    void Text(std::string text, int foreground, int background) {
        Colour(foreground, background);
        Text(std::move(text));
    }
    // Only plain characters draw the same cells whatever the window held
    // before: a control character or an ANSI sequence can ring, clear or move.
    bool Plain() const {
        for (const Step& step : steps_)
            for (const char c : step.text)
                if (static_cast<unsigned char>(c) < 0x20) return false;
        return true;
    }
    void Draw() const {
        for (const Step& step : steps_) {
            switch (step.kind) {
                case Step::Locate: LocateLocal(step.first, 1); break;
                case Step::Colour: SetLocalColor(step.first, step.second); break;
                case Step::Tab: TabLocal(step.first); break;
                case Step::Text: WriteLocal(step.text, 0); break;
            }
        }
    }
    bool operator==(const Drawing&) const = default;
    void Swap(Drawing& other) { steps_.swap(other.steps_); }

private:
    struct Step {
        enum Kind { Locate, Colour, Tab, Text } kind;
        int first = 0, second = 0;
        std::string text;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps_;
};

std::string RateText() {
    if (Session.BaudRate == 1) return "Local";
    return std::to_string(Session.BaudRate);
}

std::string NodeText() {
    std::string node = TrimBoth(nodeDecimal.Of(Session.NodeNumber));
    if (node.size() == 1) node += ' ';
    return node;
}

std::string SwitchesText() {
    std::string flags = "(";
    if (Session.PrinterOn == -1) flags += 'P';
    if (Session.BellFlag == -1) flags += 'B';
    if (Session.CallerAlarm == -1) flags += 'A';
    return flags + ")";
}

const char* TerminalType() {
    if (Session.GraphicsMode == 2) return "(AVT)";
    if (Session.GraphicsMode == 1) return "(GR)";
    if (Session.GraphicsMode == 0) return "(NGR)";
    return "()";
}

void FirstLine(Drawing& drawing, int row) {
    drawing.Locate(row);
    if (Session.NetworkMode == 1) drawing.Text(NodeText(), Yellow, Red);
    else drawing.Text("  ", Black, White);
    drawing.Text(" (" + RateText() + ") " + Session.UserName, Black, White);
    drawing.Tab(40);
    drawing.Text(SwitchesText());
    drawing.Tab(46);
    drawing.Text(TerminalType());
    drawing.Tab(62);
    drawing.Text("Timeleft : " + minutesDecimal.Of(Session.MinutesLeftNow));
    drawing.Tab(80);
}

void SecondLine(Drawing& drawing, int row) {
    const std::string program = Session.ProgramName + " " + Session.ProgramVersion;
    const int indent = program.size() < 48 ? static_cast<int>(48 - program.size()) / 2 : 0;
    drawing.Locate(row);
    drawing.Text(" Palvane 4.0B", Blue, White);
    drawing.Text(std::string(indent, ' ') + program, Black, White);
    drawing.Tab(68);
    drawing.Text(Session.TimeOn);
    std::string exitFlags;
    if (Session.ExitToDos == -1) exitFlags += 'X';
    if (Session.SysopNext == -1) exitFlags += 'N';
    drawing.Text(exitFlags, BlinkingWhite, Black);
    drawing.Colour(Black, White);
    if (Session.ExitToDos == 0 && Session.SysopNext == 0) drawing.Text(" ");
    drawing.Text(ClockHourMinute());
    drawing.Tab(80);
}

// What the last drawing left: its steps, the status window's change count
// after it and the cells of the rows it covers.
struct LastDrawing {
    Drawing steps;
    uint32_t windowChanges = 0;
    int firstRow = 0;
    uint8_t cells[3 * ScreenColumns * 2] = {};
    bool valid = false;
};

LastDrawing last;
Drawing next;

const uint8_t* StatusCells(int firstRow) { return VideoMemory() + (firstRow - 1) * ScreenColumns * 2; }

size_t StatusCellBytes(int firstRow) { return static_cast<size_t>(ScreenRows - firstRow + 1) * ScreenColumns * 2; }

// The window and its cells are as the last drawing left them, and this one
// would write the same: drawing again would change nothing.
bool AlreadyShown(int firstRow) {
    return last.valid && last.firstRow == firstRow && next == last.steps && next.Plain() &&
           WindowChangeCount(StatusWindow) == last.windowChanges &&
           std::memcmp(StatusCells(firstRow), last.cells, StatusCellBytes(firstRow)) == 0;
}

}  // namespace

void ShowStatusLine() {
    int row = 1, column = 1;
    WindowGetCursor(Session.LocalWindow, row, column);
    const int firstRow = Session.StatusHigh != 0 ? 23 : 24;
    next.Clear();
    FirstLine(next, firstRow);
    SecondLine(next, firstRow + 1);
    Session.LocalWindow = StatusWindow;
    const bool redraw = !AlreadyShown(firstRow);
    if (redraw) {
        ShowLocalCursor(false);
        next.Draw();
    }
    ShowLocalCursor(true);
    SetLocalColor(static_cast<int>(Session.InputColor), static_cast<int>(Session.CurrentBg));
    if (redraw) {
        last.steps.Swap(next);
        last.firstRow = firstRow;
        std::memcpy(last.cells, StatusCells(firstRow), StatusCellBytes(firstRow));
        last.valid = true;
    }
    // The colour just set is part of what the next drawing finds.
    last.windowChanges = WindowChangeCount(StatusWindow);
    Session.LocalWindow = 1;
    LocateLocal(row, column);
}
