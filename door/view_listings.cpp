#include <algorithm>
#include <string>

#include "door/data_file.h"
#include "door/door_state.h"
#include "door/list_screen.h"
#include "door/menu_operations.h"
#include "door/program_info.h"
#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/more_prompts.h"
#include "kit/terminal/output.h"

namespace {

// The headings, an empty line and the pause take the other five rows.
constexpr int RowsBesideTheList = 5;
constexpr int AbbreviationLines = 8;

// Rows of the list on a page: 19 on a screen of 24 rows. Asked anew at
// each page, so that a window resized during the call counts from the next.
int PageRows() { return std::max(1, PageScreenRows() - RowsBesideTheList); }

void PausePage(int& pageRows) {
    NewLines(1);
    PressEnterPause();
    ListedLines = 0;
    pageRows = PageRows();
}

// An entry's address row is counted with it, and never parted from it by a pause.
void ListEverything(int count) {
    int pageRows = PageRows();
    for (int n = 1; n <= count; ++n) {
        if (!ReadEntry(n)) return;
        // A window too low for an entry and its address shows the two alone.
        if (ListedLines > 0 && ListedLines + (AddressOfEntry(n) != nullptr ? 2 : 1) > pageRows) PausePage(pageRows);
        ListedLines += ShowListEntry(n);
        if (ListedLines >= pageRows) PausePage(pageRows);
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
    if (ListedLines >= PageRows()) {
        PressEnterPause();
        NewLines(1);
    }
    ShowAbbreviations();
    PressEnterPause();
}
