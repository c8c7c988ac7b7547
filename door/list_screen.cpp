#include <cstring>
#include <string>

#include "door/door_operations.h"
#include "door/door_state.h"
#include "kit/terminal/output.h"

namespace {

constexpr char Line = '\xC4';

std::string Dashes(std::size_t count) { return std::string(count, Line); }

}  // namespace

void ShowListRule() {
    PrintText(Dashes(25) + ' ' + Dashes(12) + ' ' + Dashes(4) + ' ' + Dashes(5) + ' ' + Dashes(28), 0, 1, 9);
}

void ShowListHeading() {
    PrintText("BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments", 0, 1, 15);
    ShowListRule();
}

void ShowListRow() {
    struct Field {
        ListingField field;
        int colour;
    };
    static constexpr Field Fields[] = {{ListingRecord::BbsName, 10},
                                       {ListingRecord::PhoneNumber, 15},
                                       {ListingRecord::MaxBaud, 14},
                                       {ListingRecord::Software, 12},
                                       {ListingRecord::Comments, 11}};
    constexpr size_t Count = std::size(Fields);
    // Each field but the last with a blank behind it, copied from the record.
    char copies[ListingRecord::Size + Count];
    ColouredText row[Count];
    size_t used = 0;
    for (size_t at = 0; at < Count; ++at) {
        const std::string_view field = RecordBuffer.Get(Fields[at].field);
        char* text = copies + used;
        std::memcpy(text, field.data(), field.size());
        used += field.size();
        if (at + 1 < Count) copies[used++] = ' ';
        row[at] = {std::string_view(text, static_cast<size_t>(copies + used - text)), Fields[at].colour};
    }
    PrintTexts(row, 1);
}

void ShowEntry() {
    ClearScreen();
    ShowListHeading();
    ShowListRow();
}
