#include "driver/console/screen_painter.h"

#include <algorithm>
#include <cstring>

#include "listfile/ansi_color_order.h"
#include "listfile/cp437.h"

namespace {

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

int ForegroundCode(uint8_t attribute) {
    return ((attribute & 0x08) ? 90 : 30) + AnsiColorOfPc(attribute);
}
int BackgroundCode(uint8_t attribute) { return 40 + AnsiColorOfPc(attribute >> 4); }

// Bytes a cursor movement costs, against which rewriting a short gap is weighed.
constexpr int CursorMoveCost = 6;

constexpr uint8_t NoticeAttribute = 0x4F;  // bright white on red
// What a larger terminal shows beyond the screen's cells: the screen's black.
constexpr uint8_t SurroundAttribute = 0x07;

// The rows a terminal needs to show without a notice: the common 24 hold the
// status rows and the main rows that matter, the ones around the cursor.
constexpr int LeastRows = ScreenRows - 1;

}  // namespace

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
    if ((old & 0x0F) != (attribute & 0x0F)) part(ForegroundCode(attribute));
    if ((old & 0x70) != (attribute & 0x70)) part(BackgroundCode(attribute));
    if ((old & 0x80) != (attribute & 0x80)) part((attribute & 0x80) ? 5 : 25);
    out += 'm';
}

void AppendGlyph(std::string& out, uint8_t byte, ScreenPainter::Glyphs glyphs) {
    if (glyphs == ScreenPainter::Glyphs::Utf8) AppendCp437AsUtf8(out, byte);
    else out += byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte);
}

void ScreenPainter::SetGlyphs(Glyphs glyphs) {
    if (glyphs == glyphs_) return;
    glyphs_ = glyphs;
    Invalidate();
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
    MakeNotice();
    Invalidate();
    return true;
}

void ScreenPainter::MakeNotice() {
    const std::string text = "Terminal " + std::to_string(columns_) + "x" + std::to_string(rows_) +
                             " is too small: the screen needs " + std::to_string(ScreenColumns) + "x" +
                             std::to_string(LeastRows);
    for (int column = 0; column < ScreenColumns; ++column) {
        notice_[2 * column] = column < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[column]) : ' ';
        notice_[2 * column + 1] = NoticeAttribute;
    }
}

// The shown part of the main rows moves no more than it must to keep the
// cursor in it.
void ScreenPainter::FollowCursor(const ScreenImage& image, int mainRows, int shownMainRows) {
    const int row = image.cursorRow;
    if (image.cursorVisible && row >= 0 && row < mainRows) {
        if (row < firstMainRow_) firstMainRow_ = row;
        if (row >= firstMainRow_ + shownMainRows) firstMainRow_ = row - shownMainRows + 1;
    }
    firstMainRow_ = std::clamp(firstMainRow_, 0, mainRows - shownMainRows);
}

// Which rows the terminal shows where: the main rows from its top (below the
// notice when they do not all fit), the status rows on its bottom rows.
int ScreenPainter::Arrange(const ScreenImage& image, ShownRow rows[MostRows]) {
    const int statusTop = std::clamp(image.statusTop, 0, ScreenRows);
    if (statusTop != statusTop_) {
        statusTop_ = statusTop;
        Invalidate();
    }
    const int statusRows = std::min(ScreenRows - statusTop, rows_);
    int room = rows_ - statusRows;
    int count = 0;
    if ((rows_ < LeastRows || columns_ < ScreenColumns) && room > 0) {
        rows[count++] = {0, -1, notice_};
        --room;
    }
    const int mainRows = std::min(statusTop, room);
    FollowCursor(image, statusTop, mainRows);
    const int mainAt = count;
    for (int row = 0; row < mainRows; ++row) {
        const int screenRow = firstMainRow_ + row;
        rows[count++] = {mainAt + row, screenRow, image.cells + screenRow * RowBytes};
    }
    for (int row = 0; row < statusRows; ++row) {
        const int screenRow = statusTop + row;
        rows[count++] = {rows_ - statusRows + row, screenRow, image.cells + screenRow * RowBytes};
    }
    return count;
}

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

void ScreenPainter::DrawCell(int row, int column, const uint8_t* cell, std::string& out) {
    MoveTo(row, column, out);
    SetAttribute(cell[1], out);
    AppendGlyph(out, cell[0], glyphs_);
    // After the last column the terminal's cursor waits to wrap: where it
    // stands is not to be relied on.
    if (++column_ >= columns_) row_ = column_ = -1;
}

// Draws the cells of one shown row that differ from what it showed.
int ScreenPainter::PaintRow(const ShownRow& row, uint8_t* shown, int changed, std::string& out) {
    const int columns = std::min(columns_, ScreenColumns);
    if (shownValid_ && std::memcmp(shown, row.cells, columns * 2) == 0) return changed;
    int lastDrawn = -1;
    for (int column = 0; column < columns; ++column) {
        const uint8_t* cell = row.cells + column * 2;
        if (shownValid_ && shown[column * 2] == cell[0] && shown[column * 2 + 1] == cell[1]) continue;
        if (changed == 0 && cursorVisible_ != 0) {
            out += "\x1b[?25l";  // no cursor flickering over the frame
            cursorVisible_ = 0;
        }
        // A short gap of unchanged cells in the current colour is cheaper
        // to write again than to jump over.
        if (lastDrawn >= 0 && row_ == row.terminalRow && column - lastDrawn - 1 < CursorMoveCost) {
            bool sameColor = true;
            for (int gap = lastDrawn + 1; gap < column; ++gap) {
                const uint8_t* gapCell = row.cells + gap * 2;
                sameColor = sameColor && gapCell[1] == attribute_ && gapCell[0] >= 0x20 && gapCell[0] < 0x7F;
            }
            if (sameColor) {
                for (int gap = lastDrawn + 1; gap < column; ++gap) DrawCell(row.terminalRow, gap, row.cells + gap * 2, out);
            }
        }
        DrawCell(row.terminalRow, column, cell, out);
        shown[column * 2] = cell[0];
        shown[column * 2 + 1] = cell[1];
        lastDrawn = column;
        ++changed;
    }
    return changed;
}

// The terminal's cells that show none of the screen's, painted once after
// the terminal was cleared: on a light terminal the screen stays one dark
// area. Blanks are written rather than relying on the clear, which not every
// terminal does in the current background.
void ScreenPainter::PaintSurround(const ShownRow* rows, int count, std::string& out) {
    const int screenColumns = std::min(columns_, ScreenColumns);
    for (int row = 0; row < rows_; ++row) {
        int from = 0;
        for (int at = 0; at < count; ++at)
            if (rows[at].terminalRow == row) from = screenColumns;
        if (from >= columns_) continue;
        MoveTo(row, from, out);
        SetAttribute(SurroundAttribute, out);
        out.append(static_cast<size_t>(columns_ - from), ' ');
        // Left in the last column, the cursor waits to wrap.
        row_ = column_ = -1;
    }
}

void ScreenPainter::PaintCursor(const ScreenImage& image, const ShownRow* rows, int count, std::string& out) {
    const ShownRow* cursorRow = nullptr;
    for (int at = 0; at < count; ++at)
        if (rows[at].screenRow == image.cursorRow) cursorRow = &rows[at];
    const bool visible = image.cursorVisible && cursorRow != nullptr && image.cursorColumn < columns_;
    if (visible) MoveTo(cursorRow->terminalRow, image.cursorColumn, out);
    if (cursorVisible_ != static_cast<int>(visible)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        cursorVisible_ = visible;
    }
}

int ScreenPainter::Paint(const ScreenImage& image, std::string& out) {
    ShownRow rows[MostRows];
    const int count = Arrange(image, rows);
    // Drawn afresh, the terminal has nothing on it but what this frame draws.
    const bool afresh = !shownValid_;
    if (afresh) {
        out += "\x1b[0m\x1b[2J";
        attribute_ = -1;
    }
    int changed = 0;
    for (int at = 0; at < count; ++at) changed = PaintRow(rows[at], shown_[at], changed, out);
    if (afresh) PaintSurround(rows, count, out);
    shownValid_ = true;
    PaintCursor(image, rows, count, out);
    return changed;
}
