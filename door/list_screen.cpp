#include <cstring>
#include <string>

#include "door/door_operations.h"
#include "door/door_state.h"
#include "kit/terminal/output.h"

namespace {

constexpr char Line = '\xC4';

std::string Dashes(std::size_t count) { return std::string(count, Line); }

// The field copied to `to` in its colour, a blank behind it when one follows;
// `to` moves past the copy.
template <ListingField Field, int Colour, bool BlankBehind = true>
ColouredText CopyField(char*& to) {
    char* const text = to;
    std::memcpy(text, RecordBuffer.bytes + Field.offset, Field.width);
    to += Field.width;
    if (BlankBehind) *to++ = ' ';
    return {std::string_view(text, static_cast<size_t>(to - text)), Colour};
}

// Rows listed and not yet printed, each the record's fields copied, in their
// colours. A page's worth goes out at a time.
constexpr size_t FieldsPerRow = 5;
constexpr size_t MostListedRows = 24;
char listedCopies[MostListedRows][ListingRecord::Size + FieldsPerRow - 1];
ColouredText listedTexts[MostListedRows * FieldsPerRow];
size_t listedRows = 0;

}  // namespace

void ShowListRule() {
    PrintText(Dashes(25) + ' ' + Dashes(12) + ' ' + Dashes(4) + ' ' + Dashes(5) + ' ' + Dashes(28), 0, 1, 9);
}

void ShowListHeading() {
    PrintText("BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments", 0, 1, 15);
    ShowListRule();
}

void ShowListRow() {
    ListRow();
    PrintListedRows();
}

void ListRow() {
    // Each field but the last with a blank behind it; the widths are known
    // when compiling, so each copy is made in place.
    char* to = listedCopies[listedRows];
    ColouredText* row = listedTexts + listedRows * FieldsPerRow;
    row[0] = CopyField<ListingRecord::BbsName, 10>(to);
    row[1] = CopyField<ListingRecord::PhoneNumber, 15>(to);
    row[2] = CopyField<ListingRecord::MaxBaud, 14>(to);
    row[3] = CopyField<ListingRecord::Software, 12>(to);
    row[4] = CopyField<ListingRecord::Comments, 11, false>(to);
    if (++listedRows == MostListedRows) PrintListedRows();
}

void PrintListedRows() {
    const size_t rows = listedRows;
    listedRows = 0;
    if (rows > 0) PrintRows(std::span(listedTexts, rows * FieldsPerRow), FieldsPerRow);
}

void ShowEntry() {
    ClearScreen();
    ShowListHeading();
    ShowListRow();
}
