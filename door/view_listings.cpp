#include <string>

#include "door/data_file.h"
#include "door/door_state.h"
#include "door/list_screen.h"
#include "door/menu_operations.h"
#include "door/program_info.h"
#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

constexpr int PageRows = 19;
constexpr int AbbreviationLines = 8;

void PausePage() {
    NewLines(1);
    PressEnterPause();
    ListedLines = 0;
}

// An entry's address row is counted with it, and never parted from it by a pause.
void ListEverything(int count) {
    for (int n = 1; n <= count; ++n) {
        if (!ReadEntry(n)) return;
        if (ListedLines + (AddressOfEntry(n) != nullptr ? 2 : 1) > PageRows) PausePage();
        ListedLines += ShowListEntry(n);
        if (ListedLines >= PageRows) PausePage();
    }
}

void ListMatches(int count, const std::string& search) {
    for (int n = 1; n <= count; ++n) {
        if (!ReadEntry(n)) return;
        if (RecordBuffer.NameStartsWith(search)) ShowListEntry(n);
    }
}

}  // namespace

void ViewListings() {
    ClearScreen();
    PrintText("Type BBS Name to Search for or Press @X0F[@X0EENTER@X0F] @X0Bfor all BBS's", 0, 1, 11);
    InputLine("=> ", 0, 25, 14);
    const std::string search = Session.InputText;
    const int count = EntryCount();
    LoadEntryAddresses();
    ClearScreen();
    ShowListHeading();
    if (search.empty()) ListEverything(count);
    else ListMatches(count, search);
    ShowListRule();
    NewLines(1);
    ListedLines += AbbreviationLines;
    if (ListedLines >= PageRows) {
        PressEnterPause();
        NewLines(1);
    }
    ShowAbbreviations();
    PressEnterPause();
}
