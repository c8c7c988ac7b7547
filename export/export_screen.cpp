/*
 * Shows the progress of an export in one of two ways, chosen by terminal_. On a terminal, At and
 * Color place and colour the text that Line then writes. In plain mode those two do nothing, and a
 * progress text waits in pending_, where a newer one can replace it. Messages that may follow
 * progress call FlushPending first, so the held line is printed ahead of them.
 */
#include "export/export_screen.h"

#include <string>

#include "listfile/ansi_color_order.h"
#include "listfile/cp437_text.h"

namespace {

// Rows count from 1, as in the cursor sequence that At sends.
constexpr int ReadingRow = 4;
constexpr int LeftOutRow = 5;
constexpr int WritingRow = 6;
constexpr int DoneRow = 8;

constexpr std::string_view VersionTitle = "Tarvdump Version 1.02";

constexpr std::string_view UsageLines[] = {
    "",
    "Usage:  TARVDUMP <type> [<directory>]",
    "",
    "Where <type> is one of the following:",
    "ASCII - Ascii file of BBS Listings",
    "ANSI  - Ansi file of BBS Listings",
    "MAX   - Maximus CBCS .BBS formst of BBS listings.",
    "HTML  - Web page of all BBS Listings (tarvell.html)",
    "JSON  - All BBS Listings for another board to import (tarvell.json)",
    "SYNCTERM - Dialing directory of the BBSes with an address (syncterm.lst)",
    "",
    "The list tarvell.dat is read in <directory> and the file is written there",
    "(in the current directory when none is given).",
    "TARVDUMP --help shows this text, TARVDUMP --version the version.",
    "",
    "",
    "",
    "",
};

// SGR foreground for a PC colour.
int SgrForeground(int pcColor) { return (pcColor & 8 ? 90 : 30) + AnsiColorOfPc(pcColor); }

}  // namespace

// The streams are not closed here, so they must stay open for as long as the screen is used.
ExportScreen::ExportScreen(std::FILE* out, std::FILE* err, bool terminal)
    : out_(out), err_(err), terminal_(terminal) {}

void ExportScreen::At(int row) {
    if (terminal_) std::fprintf(out_, "\x1B[%d;1H", row);
}

void ExportScreen::Color(int pcColor) {
    // The leading 0 drops earlier attributes. Colours from 8 up have bit 8 set and start from 90,
    // the bright range: 7 starts from 30, 11 from 90.
    if (terminal_) std::fprintf(out_, "\x1B[0;%d;40m", SgrForeground(pcColor));
}

void ExportScreen::Line(std::string_view text) {
    std::string shown = Cp437ToUtf8(text);
    shown += '\n';  // the terminal driver adds the CR
    std::fputs(shown.c_str(), out_);
}

void ExportScreen::FlushPending() {
    // Nothing is ever held on a terminal, so callers may flush in either mode.
    if (pending_.empty()) return;
    Line(pending_);
    pending_.clear();
}

void ExportScreen::ShowTitles() {
    // Clearing does not move the cursor, so it is sent home afterwards.
    if (terminal_) std::fputs("\x1B[0;40m\x1B[2J\x1B[H", out_);
    Color(15);
    Line(VersionTitle);
    Color(14);
    Line("Tarvell Display Screens in Ascii, Ansi, and Maximus CBCS .BBS format.");
}

void ExportScreen::ShowReading(int32_t record) {
    const std::string text = "Reading " + std::to_string(record) + " BBS Records";
    if (!terminal_) {
        pending_ = text;
        return;
    }
    // The row is written over without being erased, which leaves no remains as long as the text
    // does not get shorter, as from 9 to 10.
    At(ReadingRow);
    Color(11);
    Line(text);
}

void ExportScreen::ShowLeftOut(int32_t leftOut, int32_t kept) {
    FlushPending();
    At(LeftOutRow);
    Color(12);
    Line("Left out " + std::to_string(leftOut) + " BBS Records: only the first " + std::to_string(kept) +
         " are written");
}

void ExportScreen::ShowWriting(int32_t total, std::string_view progressText) {
    const std::string text = "Writing " + std::to_string(total) + " " + std::string(progressText);
    if (!terminal_) {
        // The first call finds the reading line held and prints it. Later calls with the same
        // total build the same text, so 500 rows leave one line.
        if (pending_ != text) FlushPending();  // the reading line; repeats of this one stay pending
        pending_ = text;
        return;
    }
    At(WritingRow);
    Color(11);
    Line(text);
}

void ExportScreen::ShowDone() {
    FlushPending();
    At(DoneRow);
    Color(11);
    Line("Done....");
}

void ExportScreen::ShowVersion() { Line(VersionTitle); }

void ExportScreen::ShowUsage() {
    FlushPending();
    Color(11);
    for (std::string_view line : UsageLines) Line(line);
    Color(7);
}

void ExportScreen::ShowError(std::string_view message) {
    FlushPending();
    if (!terminal_) {
        // The two streams have separate buffers; without this flush an error could land in a
        // shared log ahead of lines written before it.
        std::fflush(out_);
        // A string_view need not end in a zero byte, so its length is passed as the precision.
        std::fprintf(err_, "tarvdump: %.*s\n", static_cast<int>(message.size()), message.data());
        return;
    }
    Color(12);
    Line(message);
}

void ExportScreen::Finish() {
    // Without this a plain run that stops during its progress would lose the last line.
    FlushPending();
    if (terminal_) std::fputs("\x1B[0m", out_);
    std::fflush(out_);
}
