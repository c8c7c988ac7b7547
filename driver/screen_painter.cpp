/*
 * Compares each new screen image with a copy of what was last drawn and appends escape sequences
 * and UTF-8 text for the cells that differ. The terminal's cursor position, attribute and cursor
 * visibility are remembered between frames, so moves and colour codes go out only when needed; -1
 * forces them. Appended output counts as shown at once, so a caller that drops any of it must call
 * Invalidate() before the next frame.
 */
#include "driver/screen_painter.h"

#include <algorithm>
#include <cstring>

#include "driver/cp437.h"

namespace {

// PC colour numbers (bits 0-2) as ANSI colour numbers; the table is its own inverse.
constexpr int AnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// Bit 3 selects the bright range: 0x0C has PC colour 4, which is ANSI 1, and gives 91.
int ForegroundCode(uint8_t attribute) {
    return ((attribute & 0x08) ? 90 : 30) + AnsiColourOfPc[attribute & 0x07];
}
// Only bits 4-6 count, as bit 7 is blink: 0x1E gives 44.
int BackgroundCode(uint8_t attribute) { return 40 + AnsiColourOfPc[(attribute >> 4) & 0x07]; }

// Bytes a cursor movement costs, against which rewriting a short gap is weighed.
constexpr int CursorMoveCost = 6;

}  // namespace

// An unknown starting state is reset with 0 first, so no blink or other attribute survives. From a
// known one only the differing parts are sent: 0x8C to 0x1E gives "93;44;25".
void AppendPcAttribute(std::string& out, uint8_t attribute, int from) {
    out += "\x1b[";
    if (from < 0) {
        out += "0;";
        AppendNumber(out, ForegroundCode(attribute));
        out += ';';
        AppendNumber(out, BackgroundCode(attribute));
        if (attribute & 0x80) out += ";5";
        out += 'm';
        return;
    }
    const uint8_t old = static_cast<uint8_t>(from);
    bool first = true;
    auto part = [&](int code) {
        if (!first) out += ';';
        AppendNumber(out, code);
        first = false;
    };
    // The two attributes must differ in some part: with none written the sequence would be a bare
    // "\x1b[m", which resets everything. SetAttribute returns early for equal ones.
    if ((old & 0x0F) != (attribute & 0x0F)) part(ForegroundCode(attribute));
    if ((old & 0x70) != (attribute & 0x70)) part(BackgroundCode(attribute));
    if ((old & 0x80) != (attribute & 0x80)) part((attribute & 0x80) ? 5 : 25);
    out += 'm';
}

void ScreenPainter::Invalidate() {
    shownValid_ = false;
    attribute_ = -1;
    row_ = column_ = -1;
    cursorVisible_ = -1;
}

bool ScreenPainter::SetTerminalSize(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return false;
    rows_ = rows;
    columns_ = columns;
    Invalidate();
    return true;
}

// Positions here count from 0, the terminal's from 1: row 23, column 61 is sent as "24;62".
void ScreenPainter::MoveTo(int row, int column, std::string& out) {
    if (row == row_ && column == column_) return;
    out += "\x1b[";
    AppendNumber(out, row + 1);
    out += ';';
    AppendNumber(out, column + 1);
    out += 'H';
    row_ = row;
    column_ = column;
}

void ScreenPainter::SetAttribute(uint8_t attribute, std::string& out) {
    if (attribute_ == attribute) return;
    AppendPcAttribute(out, attribute, attribute_);
    attribute_ = attribute;
}

// Relies on the glyph moving the terminal's cursor one column on, so the next cell of a run needs
// no move.
void ScreenPainter::DrawCell(int row, int column, const uint8_t* cell, std::string& out) {
    MoveTo(row, column, out);
    SetAttribute(cell[1], out);
    AppendCp437AsUtf8(out, cell[0]);
    // After the last column the terminal's cursor waits to wrap: where it
    // stands is not to be relied on.
    if (++column_ >= columns_) row_ = column_ = -1;
}

// A cursor outside a smaller terminal is held at its edge: row 24 on 24 rows is shown on row 23. A
// hidden cursor is not moved.
void ScreenPainter::PaintCursor(const ScreenImage& image, std::string& out) {
    if (image.cursorVisible) {
        MoveTo(std::min(image.cursorRow, rows_ - 1), std::min(image.cursorColumn, columns_ - 1), out);
    }
    if (cursorVisible_ != static_cast<int>(image.cursorVisible)) {
        out += image.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
        cursorVisible_ = image.cursorVisible;
    }
}

int ScreenPainter::Paint(const ScreenImage& image, std::string& out) {
    const int rows = std::min(rows_, ScreenRows);
    const int columns = std::min(columns_, ScreenColumns);
    int changed = 0;
    for (int row = 0; row < rows; ++row) {
        // The cell array keeps its full width, two bytes a cell, even when the terminal is
        // narrower.
        const int rowStart = row * ScreenColumns * 2;
        if (shownValid_ && std::memcmp(shown_ + rowStart, image.cells + rowStart, columns * 2) == 0) continue;
        int lastDrawn = -1;
        for (int column = 0; column < columns; ++column) {
            const int offset = rowStart + column * 2;
            const uint8_t* cell = image.cells + offset;
            if (shownValid_ && shown_[offset] == cell[0] && shown_[offset + 1] == cell[1]) continue;
            if (changed == 0 && cursorVisible_ != 0) {
                out += "\x1b[?25l";  // no cursor flickering over the frame
                cursorVisible_ = 0;
            }
            // A short gap of unchanged cells in the current colour is cheaper
            // to write again than to jump over.
            if (lastDrawn >= 0 && row_ == row && column - lastDrawn - 1 < CursorMoveCost) {
                // Gap characters must be printable ASCII, one byte each, and need no colour
                // change. With changes at columns 10 and 13 of row 0, two bytes replace the seven
                // of "\x1b[1;14H".
                bool sameColour = true;
                for (int gap = lastDrawn + 1; gap < column; ++gap) {
                    const uint8_t* gapCell = image.cells + rowStart + gap * 2;
                    sameColour = sameColour && gapCell[1] == attribute_ && gapCell[0] >= 0x20 && gapCell[0] < 0x7F;
                }
                if (sameColour) {
                    for (int gap = lastDrawn + 1; gap < column; ++gap) {
                        DrawCell(row, gap, image.cells + rowStart + gap * 2, out);
                    }
                }
            }
            DrawCell(row, column, cell, out);
            shown_[offset] = cell[0];
            shown_[offset + 1] = cell[1];
            lastDrawn = column;
            ++changed;
        }
    }
    // This also records cells outside the terminal, which were not drawn; a later change of size
    // invalidates the copy, so they are drawn once they fit.
    if (!shownValid_) {
        std::memcpy(shown_, image.cells, VideoMemorySize);
        shownValid_ = true;
    }
    // Comes last, because drawing cells has moved the cursor and may have hidden it.
    PaintCursor(image, out);
    return changed;
}
