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

}  // namespace

void ShowListRule() {
    PrintText(Dashes(25) + ' ' + Dashes(12) + ' ' + Dashes(4) + ' ' + Dashes(5) + ' ' + Dashes(28), 0, 1, 9);
}

void ShowListHeading() {
    PrintText("BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments", 0, 1, 15);
    ShowListRule();
}

void ShowListRow() {
    // Each field but the last with a blank behind it, copied from the record;
    // the widths are known when compiling, so each copy is made in place.
    char copies[ListingRecord::Size + 4];
    char* to = copies;
    const ColouredText row[] = {CopyField<ListingRecord::BbsName, 10>(to), CopyField<ListingRecord::PhoneNumber, 15>(to),
                                CopyField<ListingRecord::MaxBaud, 14>(to), CopyField<ListingRecord::Software, 12>(to),
                                CopyField<ListingRecord::Comments, 11, false>(to)};
    PrintTexts(row, 1);
}

void ShowEntry() {
    ClearScreen();
    ShowListHeading();
    ShowListRow();
}
