#pragma once
#include <cstdint>
#include <string>

#include "driver/console/console.h"
#include "driver/console/screen_image.h"

// What the sysop's terminal is to show: the cell array and the cursor.
// Turns the cell array into terminal output, sending only what differs from
// what the terminal already shows. The terminal is an ANSI terminal of rows x
// columns cells, of any size: the status rows stand on its bottom rows and the
// rows above them at its top, from column 1; whatever lies beyond them is
// black. A terminal too small for them all shows the part of the main rows
// that holds the cursor; one narrower than the screen or shorter than 24 rows
// also says on its top row that it is too small.
class ScreenPainter {
public:
    // How a cell's code page 437 byte goes out: as its Unicode glyph in UTF-8,
    // or as the byte itself, to a terminal with a character set of its own.
    enum class Glyphs { Utf8, Cp437 };

    // The terminal's contents are unknown (start, resume): the next frame
    // clears it and draws every cell.
    void Invalidate();
    // True when the size changed (and the next frame starts afresh).
    bool SetTerminalSize(int rows, int columns);
    void SetGlyphs(Glyphs glyphs);
    Glyphs CurrentGlyphs() const { return glyphs_; }
    // Appends the frame to out; returns the number of cells it redrew.
    int Paint(const ScreenImage& image, std::string& out);

private:
    static constexpr int RowBytes = ScreenColumns * 2;
    static constexpr int MostRows = ScreenRows + 1;  // every row and the notice

    // One row the terminal shows: where, and the cells it shows there.
    struct ShownRow {
        int terminalRow;
        int screenRow;  // -1 for the notice
        const uint8_t* cells;
    };
    int Arrange(const ScreenImage& image, ShownRow rows[MostRows]);
    void FollowCursor(const ScreenImage& image, int mainRows, int shownMainRows);
    void MakeNotice();
    void MoveTo(int row, int column, std::string& out);
    void SetAttribute(uint8_t attribute, std::string& out);
    void DrawCell(int row, int column, const uint8_t* cell, std::string& out);
    int PaintRow(const ShownRow& row, uint8_t* shown, int changed, std::string& out);
    void PaintSurround(const ShownRow* rows, int count, std::string& out);
    void PaintCursor(const ScreenImage& image, const ShownRow* rows, int count, std::string& out);

    uint8_t shown_[MostRows][RowBytes] = {};  // by place in the arrangement
    bool shownValid_ = false;
    int rows_ = ScreenRows;
    int columns_ = ScreenColumns;
    int statusTop_ = -1;        // the arrangement shown_ belongs to
    int firstMainRow_ = 0;      // the first main row shown, when not all fit
    uint8_t notice_[RowBytes] = {};
    Glyphs glyphs_ = Glyphs::Utf8;
    int attribute_ = -1;        // attribute the terminal writes with; -1 unknown
    int row_ = -1, column_ = -1;  // terminal cursor; -1 unknown
    int cursorVisible_ = -1;    // -1 unknown
};

// Appends the SGR sequence that selects a PC attribute on a terminal whose
// current attribute is `from` (-1: unknown).
void AppendPcAttribute(std::string& out, uint8_t attribute, int from);
// Appends what shows a code page 437 byte. As a byte of its own, a control
// code goes out as a blank, so that the terminal never acts on it.
void AppendGlyph(std::string& out, uint8_t byte, ScreenPainter::Glyphs glyphs);
