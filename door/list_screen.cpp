/*
 * Draws the list's heading, rule and rows. A row comes from the shared RecordBuffer, so the record
 * must have been read into it before ShowListRow, ShowListEntry or ShowEntry is called.
 */
#include "door/list_screen.h"

#include <string>

#include "door/address_row.h"
#include "door/data_file.h"
#include "door/door_state.h"
#include "kit/terminal/output.h"

namespace {

// The blank is part of the coloured text and separates this column from the next; the last column
// goes without it.
void PrintField(ListingField field, int color, int lineEnds, bool blankBehind) {
    std::string text(RecordBuffer.Get(field));
    if (blankBehind) text += ' ';
    PrintText(text, 0, lineEnds, color);
}

}  // namespace

std::string Dashes(std::size_t count) { return std::string(count, '\xC4'); }

void ShowListRule() {
    // The dashes must line up with the heading and the row's fields: 25+12+4+5+28 and four blanks
    // make 78 columns.
    PrintText(Dashes(25) + ' ' + Dashes(12) + ' ' + Dashes(4) + ' ' + Dashes(5) + ' ' + Dashes(28), 0, 1, 9);
}

void ShowListHeading() {
    PrintText("BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments", 0, 1, 15);
    ShowListRule();
}

void ShowListRow() {
    PrintField(ListingRecord::BbsName, 10, 0, true);
    PrintField(ListingRecord::PhoneNumber, 15, 0, true);
    PrintField(ListingRecord::MaxBaud, 14, 0, true);
    PrintField(ListingRecord::Software, 12, 0, true);
    PrintField(ListingRecord::Comments, 11, 1, false);
}

// The row shows the buffer while the address is looked up by n, so both must mean the same entry.
int ShowListEntry(int n) {
    ShowListRow();
    const StoredAddress* address = AddressOfEntry(n);
    if (address == nullptr) return 1;
    ShowAddressRow(*address);
    return 2;
}

void ShowEntry(int n) {
    LoadEntryAddresses();
    ClearScreen();
    ShowListHeading();
    ShowListEntry(n);
}
