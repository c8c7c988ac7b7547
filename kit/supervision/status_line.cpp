#include "kit/supervision/status_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "driver/clock.h"
#include "driver/console.h"
#include "driver/video_memory.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Black = 0, Blue = 1, Red = 4, White = 7, Yellow = 14, BlinkingWhite = 23;
constexpr int StatusWindow = 2;

// A number as the status line shows it: a leading blank unless negative.
std::string Decimal(float value) {
    std::string text = NumberForm(value);
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

constexpr char Blanks[] = "                                                ";  // 48

const char* TerminalType() {
    if (Session.GraphicsMode == 2) return "(AVT)";
    if (Session.GraphicsMode == 1) return "(GR)";
    if (Session.GraphicsMode == 0) return "(NGR)";
    return "()";
}

// The status line's drawing as a script of steps in one string, so that a
// drawing is built without allocating and compared with the last one in one
// go before anything is written.
class Drawing {
public:
    void Clear() {
        script_.clear();
        plain_ = true;
    }
    void Locate(int row) { Step(Kind::Locate, row); }
    void Colour(int foreground, int background) {
        Step(Kind::Colour, foreground);
        script_ += static_cast<char>(background);
    }
    void Tab(int column) { Step(Kind::Tab, column); }
    // One text step made of the pieces given.
    template <typename... Pieces>
    void Text(const Pieces&... pieces) {
        script_ += static_cast<char>(Kind::Text);
        const size_t lengthAt = script_.size();
        script_.append(sizeof(uint32_t), '\0');
        (Append(pieces), ...);
        const uint32_t length = static_cast<uint32_t>(script_.size() - lengthAt - sizeof(uint32_t));
        std::memcpy(script_.data() + lengthAt, &length, sizeof length);
    }
    // Only plain characters draw the same cells whatever the window held
    // before: a control character or an ANSI sequence can ring, clear or move.
    bool Plain() const { return plain_; }
    void Draw() const {
        for (size_t at = 0; at < script_.size();) {
            const auto kind = static_cast<Kind>(script_[at]);
            if (kind == Kind::Text) {
                uint32_t length = 0;
                std::memcpy(&length, script_.data() + at + 1, sizeof length);
                at += 1 + sizeof length;
                WriteLocal(std::string_view(script_).substr(at, length), 0);
                at += length;
                continue;
            }
            const int value = static_cast<unsigned char>(script_[at + 1]);
            if (kind == Kind::Locate) LocateLocal(value, 1);
            else if (kind == Kind::Colour) SetLocalColor(value, static_cast<unsigned char>(script_[at + 2]));
            else TabLocal(value);
            at += kind == Kind::Colour ? 3 : 2;
        }
    }
    bool operator==(const Drawing& other) const { return script_ == other.script_; }
    void Swap(Drawing& other) {
        script_.swap(other.script_);
        std::swap(plain_, other.plain_);
    }

private:
    // Rows, columns and colours here all fit in a byte.
    enum class Kind : char { Locate = 'L', Colour = 'C', Tab = 'T', Text = 'W' };
    void Step(Kind kind, int value) {
        script_ += static_cast<char>(kind);
        script_ += static_cast<char>(value);
    }
    void Append(std::string_view piece) {
        for (const char c : piece)
            if (static_cast<unsigned char>(c) < 0x20) plain_ = false;
        script_ += piece;
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    void Append(int number) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        script_.append(digits, end);
    }
    std::string script_;
    bool plain_ = true;
};

std::string NodeText() {
    std::string node = TrimBoth(Decimal(Session.NodeNumber));
    if (node.size() == 1) node += ' ';
    return node;
}

void FirstLine(Drawing& drawing, int row) {
    drawing.Locate(row);
    drawing.Colour(Session.NetworkMode == 1 ? Yellow : Black, Session.NetworkMode == 1 ? Red : White);
    if (Session.NetworkMode == 1) drawing.Text(NodeText());
    else drawing.Text("  ");
    drawing.Colour(Black, White);
    if (Session.BaudRate == 1) drawing.Text(" (Local) ", Session.UserName);
    else drawing.Text(" (", static_cast<int>(Session.BaudRate), ") ", Session.UserName);
    drawing.Tab(40);
    drawing.Text("(", Session.PrinterOn == -1 ? "P" : "", Session.BellFlag == -1 ? "B" : "",
                 Session.CallerAlarm == -1 ? "A" : "", ")");
    drawing.Tab(46);
    drawing.Text(TerminalType());
    drawing.Tab(62);
    drawing.Text("Timeleft : ", Decimal(Session.MinutesLeftNow));
    drawing.Tab(80);
}

void SecondLine(Drawing& drawing, int row) {
    const size_t programLength = Session.ProgramName.size() + 1 + Session.ProgramVersion.size();
    const size_t indent = programLength < 48 ? (48 - programLength) / 2 : 0;
    drawing.Locate(row);
    drawing.Colour(Blue, White);
    drawing.Text(" Palvane 4.0B");
    drawing.Colour(Black, White);
    drawing.Text(std::string_view(Blanks, std::min(indent, sizeof Blanks - 1)), Session.ProgramName, ' ',
                 Session.ProgramVersion);
    drawing.Tab(68);
    drawing.Text(Session.TimeOn);
    drawing.Colour(BlinkingWhite, Black);
    drawing.Text(Session.ExitToDos == -1 ? "X" : "", Session.SysopNext == -1 ? "N" : "");
    drawing.Colour(Black, White);
    if (Session.ExitToDos == 0 && Session.SysopNext == 0) drawing.Text(" ");
    drawing.Text(ClockHourMinute());
    drawing.Tab(80);
}

// The switches and figures the line shows, and its texts, as lists known
// when compiling: a comparison of them compiles to plain loads and compares.
template <float SessionState::*... Fields>
struct NumberFields {
    static constexpr size_t Count = sizeof...(Fields);
    static std::array<uint32_t, Count> Bits() { return {std::bit_cast<uint32_t>(Session.*Fields)...}; }
    static bool Same(const std::array<uint32_t, Count>& bits) {
        size_t at = 0;
        return ((bits[at++] == std::bit_cast<uint32_t>(Session.*Fields)) && ...);
    }
};
using ShownNumbers =
    NumberFields<&SessionState::NetworkMode, &SessionState::NodeNumber, &SessionState::PrinterOn,
                 &SessionState::BellFlag, &SessionState::CallerAlarm, &SessionState::GraphicsMode,
                 &SessionState::MinutesLeftNow, &SessionState::ExitToDos, &SessionState::SysopNext>;

template <std::string SessionState::*... Fields>
struct TextFields {
    static constexpr size_t Count = sizeof...(Fields);
    static void Copy(std::array<std::string, Count>& texts) {
        size_t at = 0;
        ((texts[at++] = Session.*Fields), ...);
    }
    static bool Same(const std::array<std::string, Count>& texts) {
        size_t at = 0;
        return ((texts[at++] == Session.*Fields) && ...);
    }
};
using ShownTexts = TextFields<&SessionState::UserName, &SessionState::ProgramName, &SessionState::ProgramVersion,
                              &SessionState::TimeOn>;

// Everything a drawing is made from. The same inputs make the same drawing,
// so comparing them spares building one before every text; it is done
// before every text, so it compares in place, without copies.
struct DrawingInputs {
    int firstRow = 0;
    int clockMinute = 0;
    int32_t baudRate = 0;
    std::array<uint32_t, ShownNumbers::Count> numbers{};  // bit for bit
    std::array<std::string, ShownTexts::Count> texts;

    static int ClockMinute() { return static_cast<int>(ReadClock().secondsSinceMidnight / 60); }

    bool Match(int row) const {
        return firstRow == row && baudRate == Session.BaudRate && ShownNumbers::Same(numbers) &&
               ShownTexts::Same(texts) && clockMinute == ClockMinute();
    }
    // Assignments keep the strings' room: no allocation once they are known.
    void Take(int row) {
        firstRow = row;
        clockMinute = ClockMinute();
        baudRate = Session.BaudRate;
        numbers = ShownNumbers::Bits();
        ShownTexts::Copy(texts);
    }
};

// What the last drawing left: its steps and the inputs they were made from,
// the status window's change count after it and the cells of the rows it covers.
struct LastDrawing {
    Drawing steps;
    DrawingInputs inputs;
    uint32_t windowChanges = 0;
    int firstRow = 0;
    uint8_t cells[3 * ScreenColumns * 2] = {};
    bool valid = false;
    float inputColour = 0, background = 0;  // the status window's colour after it
    uint32_t videoLooks = 0;                 // VideoMemoryLookCount() when its cells were last seen
};

LastDrawing last;
Drawing next;

// Read through the page itself: a look through VideoMemory() counts as one
// that may write.
const uint8_t* StatusCells(int firstRow) { return VideoPage(0) + (firstRow - 1) * ScreenColumns * 2; }

size_t StatusCellBytes(int firstRow) { return static_cast<size_t>(ScreenRows - firstRow + 1) * ScreenColumns * 2; }

// The window and its cells are as the last drawing left them.
bool WindowAsLeft(int firstRow) {
    if (!last.valid || last.firstRow != firstRow || WindowChangeCount(StatusWindow) != last.windowChanges) return false;
    // Only a direct look at video memory or the main window reaching these
    // rows can have changed the cells since.
    const uint32_t looks = VideoMemoryLookCount();
    if (looks == last.videoLooks && !WindowReachesRows(1, firstRow)) return true;
    if (std::memcmp(StatusCells(firstRow), last.cells, StatusCellBytes(firstRow)) != 0) return false;
    last.videoLooks = looks;
    return true;
}

// What the last drawing left, as this call finds it.
struct Standing {
    bool asLeft;  // the window and its cells are as the last drawing left them
    bool same;    // and these inputs make that drawing again, in plain characters
};

Standing LookAtLastDrawing(int firstRow) {
    const bool asLeft = WindowAsLeft(firstRow);
    return {asLeft, asLeft && last.steps.Plain() && last.inputs.Match(firstRow)};
}

// Drawing again would change nothing: the window is as the last drawing left
// it and this one would write the same plain characters. Builds next unless
// the inputs alone show that.
bool AlreadyShown(int firstRow, Standing standing) {
    if (standing.same) return true;
    const bool asLeft = standing.asLeft;
    next.Clear();
    FirstLine(next, firstRow);
    SecondLine(next, firstRow + 1);
    const bool same = asLeft && next == last.steps && next.Plain();
    // Drawn or not, the last drawing is now the one these inputs make.
    last.inputs.Take(firstRow);
    return same;
}

// The last call left everything as this one would: its drawing stands, the
// status window has the input colour, and the sysop's cursor is at the main
// window's cursor (row and column, counted from 1).
bool NothingToDo(Standing standing, int row, int column) {
    if (Session.LocalWindow != 1 || !standing.same) return false;
    if (last.inputColour != Session.InputColor || last.background != Session.CurrentBg) return false;
    const HardwareCursor cursor = LocalHardwareCursor();
    return cursor.visible && cursor.row == row - 1 && cursor.column == column - 1;
}

}  // namespace

void ShowStatusLine() {
    int row = 1, column = 1;
    WindowGetCursor(Session.LocalWindow, row, column);
    const int firstRow = Session.StatusHigh != 0 ? 23 : 24;
    const Standing standing = LookAtLastDrawing(firstRow);
    if (NothingToDo(standing, row, column)) return;
    Session.LocalWindow = StatusWindow;
    const bool redraw = !AlreadyShown(firstRow, standing);
    if (redraw) {
        ShowLocalCursor(false);
        next.Draw();
    }
    ShowLocalCursor(true);
    SetLocalColor(static_cast<int>(Session.InputColor), static_cast<int>(Session.CurrentBg));
    last.inputColour = Session.InputColor;
    last.background = Session.CurrentBg;
    if (redraw) {
        last.steps.Swap(next);
        last.firstRow = firstRow;
        std::memcpy(last.cells, StatusCells(firstRow), StatusCellBytes(firstRow));
        last.videoLooks = VideoMemoryLookCount();
        last.valid = true;
    }
    // The colour just set is part of what the next drawing finds.
    last.windowChanges = WindowChangeCount(StatusWindow);
    Session.LocalWindow = 1;
    LocateLocal(row, column);
}
