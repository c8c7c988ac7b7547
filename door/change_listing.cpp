/*
 * Finds an entry by the start of its name and lets the user who entered it, or the sysop, change
 * it field by field. FindConfirmedEntry leaves the confirmed entry in the shared RecordBuffer, and
 * the deletion, the owner check and RunFieldMenu all work from that buffer, so no other entry may
 * be read in between. Each write also carries the entry as it was read, and is refused when
 * another node has changed it meanwhile.
 */
#include <string>

#include "door/data_file.h"
#include "door/door_state.h"
#include "door/field_questions.h"
#include "door/list_change_log.h"
#include "door/list_screen.h"
#include "door/menu_operations.h"
#include "door/program_info.h"
#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

namespace {

// One row for each field kept in the record. Choices A and 6 have no row, because RunFieldMenu
// handles them before it looks here.
struct FieldQuestion {
    const char* choice;
    const char* question;
    ListingField field;
    bool isSoftware;  // shows the abbreviation table first; stored in upper case
};

const FieldQuestion FieldQuestions[] = {
    {"1", "What is the New BBS Name? [ENTER = Quit]", ListingRecord::BbsName, false},
    {"2", "What is the New BBS Phone Number?", ListingRecord::PhoneNumber, false},
    {"3", "What is the New Baud Rate? [1200,2400,9600]", ListingRecord::MaxBaud, false},
    {"4", "What is the New Software for this BBS? [Enter an Abbreviation]", ListingRecord::Software, true},
    {"5", "What are the New Highlights or Comments for this BBS?", ListingRecord::Comments, false},
};

// Walks the entries whose names begin with the search text until the caller
// confirms one; 0 when none was confirmed.
int FindConfirmedEntry(const std::string& search) {
    const int count = EntryCount();
    for (int n = 1; n <= count; ++n) {
        // An unreadable entry ends the whole search, as if nothing had been confirmed.
        if (!ReadEntry(n)) return 0;
        if (!RecordBuffer.NameStartsWith(search)) continue;
        ShowEntry(n);
        NewLines(1);
        InputLine("Is this the correct BBS? @X09(@X0Fy/N@X09) @X0E=> ", 0, 1, 14);
        // Anything but y or Y moves on to the next match, so entries with the same beginning can
        // be told apart by number.
        if (UpperCase(Session.InputText) == "Y") return n;
    }
    return 0;
}

void RefuseOtherEntry() {
    ClearScreen();
    PrintText("Sorry, you did not enter this BBS.", 0, 1, 12);
    PrintText("Your not allowed to change other users entries.", 0, 1, 14);
    InputLine("Press @X0F[@X0EENTER@X0F] @X09to continue.", 0, 0, 9);
}

void RefuseChangedEntry() {
    ClearScreen();
    PrintText("Another node changed or deleted this BBS while you were here; nothing was saved.", 0, 1, 12);
    InputLine("Press @X0F[@X0EENTER@X0F] @X09to continue.", 0, 0, 9);
}

void ShowFieldMenu(int chosen) {
    ShowEntry(chosen);
    NewLines(1);
    PrintText("1. @X0BBBS Name", 0, 1, 15);
    PrintText("2. @X0BPhone #", 0, 1, 15);
    PrintText("3. @X0BBaud ", 0, 1, 15);
    PrintText("4. @X0BSoftware", 0, 1, 15);
    PrintText("5. @X0BHighlights", 0, 1, 15);
    PrintText("A. @X0BInternet Address", 0, 1, 15);
    PrintText("6. @X0BReturn to Main Menu", 0, 1, 15);
}

// The pointer is into the constant table and stays valid; null means the choice has no row.
const FieldQuestion* QuestionFor(const std::string& choice) {
    for (const FieldQuestion& question : FieldQuestions)
        if (choice == question.choice) return &question;
    return nullptr;
}

// The entry's address: Enter keeps it, "-" removes it. False when the entry
// was changed or deleted on another node meanwhile.
bool ChangeAddress(int& chosen, const ListingRecord& asRead) {
    const std::string answer =
        AskAddressQuestion("What is the New Internet Address? (host or host:port, - = none)", "-");
    // True here means that the field menu goes on, not that something was saved.
    if (answer.empty()) return true;
    // The number came by reference, so if it is updated here the field menu goes on with the new
    // one.
    if (!SetEntryAddress(chosen, asRead, answer == "-" ? "" : answer)) {
        RefuseChangedEntry();
        return false;
    }
    LogListChange("changed the address of", asRead.Get(ListingRecord::BbsName));
    return true;
}

// Each accepted change is written at once over the chosen entry as it was
// read, wherever other nodes' deletions have moved it.
void RunFieldMenu(int chosen) {
    // A copy is needed because the answers are set in RecordBuffer itself; afterwards only this
    // still shows the entry as it was read.
    ListingRecord asRead = RecordBuffer;
    for (;;) {
        ShowFieldMenu(chosen);
        InputLine("Select @X09[@X0F1-6,A@X09] @X0E=> ", 0, 1, 14);
        NewLines(1);
        const std::string choice = Session.InputText;
        if (choice == "6") return;
        if (UpperCase(choice) == "A") {
            if (!ChangeAddress(chosen, asRead)) return;
            continue;
        }
        if (const FieldQuestion* question = QuestionFor(choice)) {
            if (question->isSoftware) ShowAbbreviations();
            std::string answer = AskFieldQuestion(question->question, question->field);
            // Skips the rewrite, so an empty answer leaves the entry and the log alone.
            if (answer.empty()) continue;
            if (question->isSoftware) answer = UpperCase(answer);
            RecordBuffer.Set(question->field, answer);
        }
        if (!RewriteEntry(chosen, asRead)) {
            RefuseChangedEntry();
            return;
        }
        // Logged under the name from before the change: renaming "Alpha" to "Beta" logs "Alpha".
        LogListChange("changed", asRead.Get(ListingRecord::BbsName));
        // What was just written becomes the state to compare with. Without this, a second change
        // in the same visit would be checked against the old entry and refused as another node's.
        asRead = RecordBuffer;
    }
}

}  // namespace

// The sysop's deletions come this way too.
bool ChangeListing() {
    if (RefuseWhenReadOnly()) return false;
    ClearScreen();
    PrintText("Type the BBS Name to Search for @X0F[@X0EENTER @X0F= @X0EQuit@X0F] ", 0, 1, 11);
    InputLine("=> ", 0, 25, 14);
    const std::string search = Session.InputText;
    if (search.empty()) return false;
    const int chosen = FindConfirmedEntry(search);
    if (chosen == 0) return false;
    // Comes before the owner check, and needs both the menu choice and the sysop. Only this path
    // can return true.
    if (MenuChoice == "6" && IsSysop) return DeleteListing(std::string(RecordBuffer.Get(ListingRecord::BbsName)));
    if (!IsSysop && !RecordBuffer.IsEnteredBy(CallerName)) {
        RefuseOtherEntry();
        return false;
    }
    RunFieldMenu(chosen);
    return false;
}
