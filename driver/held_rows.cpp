// Rows streamed onto a window's bottom row, held until the cells are looked at.
#include "driver/cell_runs.h"
#include "driver/console_window.h"

namespace {

constexpr size_t MostRuns = 16;  // in one row

struct HeldRow {
    int startColumn = 0;
    size_t runCount = 0;
    uint8_t attributes[MostRuns] = {};  // each run's, as the window had it
    uint8_t ends[MostRuns] = {};        // where each run's text ends in text
    char text[ScreenColumns] = {};
    bool ended = false;  // by a line end
};

// Drawing needs the last rows ended (at most as many as a window has) and
// the one still open; a call that turns out not to be holdable may have
// begun filling as many slots again as it has runs.
constexpr size_t SlotCount = 64;
static_assert(SlotCount >= ScreenRows + 1 + MostRuns && (SlotCount & (SlotCount - 1)) == 0);
HeldRow held[SlotCount];
ConsoleWindow* heldWindow = nullptr;
size_t rowCount = 0;    // rows begun since the window was last drawn
size_t endedCount = 0;  // of which ended

HeldRow& Slot(size_t row) { return held[row & (SlotCount - 1)]; }

// Where the text of a row ends.
size_t LengthOf(const HeldRow& row) { return row.runCount == 0 ? 0 : row.ends[row.runCount - 1]; }

void DrawRow(ConsoleWindow& window, const HeldRow& row) {
    window.cursorRow = window.bottom;
    window.cursorColumn = row.startColumn;
    size_t start = 0;
    for (size_t run = 0; run < row.runCount; ++run) {
        window.attribute = row.attributes[run];
        WriteText(window, std::string_view(row.text + start, row.ends[run] - start));
        start = row.ends[run];
    }
    if (row.ended) WriteText(window, "\r\n");
}

}  // namespace

bool HoldRow(ConsoleWindow& window, std::span<const AttributedText> runs) {
    if (window.cursorRow != window.bottom || (window.ansiMode && window.ansiState != AnsiState::None)) return false;
    if ((heldWindow != nullptr && heldWindow != &window) || runs.size() > MostRuns) return false;
    size_t rows = rowCount, ended = endedCount;
    HeldRow* const open = rows > ended ? &Slot(rows - 1) : nullptr;
    // An open row goes on only where it stopped.
    if (open != nullptr && window.cursorColumn != open->startColumn + static_cast<int>(LengthOf(*open))) return false;
    const size_t openRuns = open != nullptr ? open->runCount : 0;
    // The row being added to, with its run count and start kept at hand.
    HeldRow* row = open;
    size_t runCount = openRuns;
    int column = window.cursorColumn, rowStart = open != nullptr ? open->startColumn : column;
    uint8_t attribute = window.attribute;
    for (const AttributedText& run : runs) {
        const size_t size = run.text.size();
        const bool lineEnd = size >= 2 && run.text[size - 2] == '\r' && run.text[size - 1] == '\n';
        const size_t plain = size - (lineEnd ? 2 : 0);
        if (row == nullptr) {
            row = &Slot(rows++);
            row->startColumn = rowStart = column;
            row->ended = false;
            runCount = 0;
        }
        const size_t length = static_cast<size_t>(column - rowStart);
        // The cursor stops short of the right column, where a character wraps.
        const bool fits = plain <= static_cast<size_t>(window.right - column) && runCount < MostRuns;
        if (!fits || !CopyPlain(reinterpret_cast<uint8_t*>(row->text) + length,
                                reinterpret_cast<const uint8_t*>(run.text.data()), plain)) {
            // Nothing is held: the row left open is as it was.
            if (open != nullptr) {
                open->runCount = openRuns;
                open->ended = false;
            }
            return false;
        }
        if (run.attribute >= 0) attribute = static_cast<uint8_t>(run.attribute & 0xFF);
        row->attributes[runCount] = attribute;
        row->ends[runCount++] = static_cast<uint8_t>(length + plain);
        column += static_cast<int>(plain);
        row->runCount = runCount;
        if (lineEnd) {
            row->ended = true;
            ++ended;
            row = nullptr;
            column = window.left;
        }
    }
    rowCount = rows;
    endedCount = ended;
    window.cursorColumn = column;
    window.attribute = attribute;
    heldWindow = &window;
    return true;
}

void DrawHeldRows() {
    if (rowCount == 0) return;
    ConsoleWindow& window = *heldWindow;
    const size_t rows = rowCount, ended = endedCount;
    // Drawing looks at the cells itself: nothing is held from here on.
    rowCount = endedCount = 0;
    heldWindow = nullptr;
    // The window may have moved its cursor or changed its attribute since.
    const ConsoleWindow before = window;
    // Of more rows ended than the window has, the first would scroll out
    // unseen: the last `height` are drawn, and the first of those scrolls out
    // too, leaving the blank row the next is written on in its attribute.
    const size_t height = static_cast<size_t>(window.bottom - window.top + 1);
    for (size_t row = ended > height ? ended - height : 0; row < rows; ++row) DrawRow(window, Slot(row));
    window.cursorRow = before.cursorRow;
    window.cursorColumn = before.cursorColumn;
    window.attribute = before.attribute;
}
