/*
 * Puts one shared ListingFile behind plain functions that move entries between it and
 * RecordBuffer. OpenDataFile has to come first, as the rest use the handle it opens. A Failed
 * outcome shows the error and ends the call, so callers see only success or the ordinary refusals,
 * which come back as false.
 */
#include "door/data_file.h"

#include <string>

#include "door/door_state.h"
#include "kit/session/close_door.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/listing_file.h"

namespace {

ListingFile dataFile;

// The library leaves the file whole on every failure, so the call can end here.
[[noreturn]] void EndCall(const ListingOutcome& outcome) {
    NewLines(1);
    PrintText("Sorry, the BBS list cannot be used just now:", 0, 1, 12);
    PrintText(outcome.error, 0, 1, 14);
    PrintText("Nothing already stored was lost. Please tell the sysop.", 0, 1, 14);
    // The reason has to be noted before CloseDoor, which does not return.
    NoteCallEnd(outcome.error);
    CloseDoor();
}

void EndCallOnFailure(const ListingOutcome& outcome) {
    if (outcome.status == ListingStatus::Failed) EndCall(outcome);
}

}  // namespace

void OpenDataFile() {
    const ListingOutcome outcome = dataFile.Open(ListingFileName);
    // Opening accepts nothing but Ok, whereas the later operations let outcomes other than Failed
    // through.
    if (!outcome.Ok()) EndCall(outcome);
}

bool RefuseWhenReadOnly() {
    if (dataFile.Writable()) return false;
    ClearScreen();
    PrintText("Sorry, the BBS list is read-only: nothing can be added, changed or deleted.", 0, 1, 12);
    InputLine("Press @X0F[@X0EENTER@X0F] @X09to continue.", 0, 0, 9);
    return true;
}

int EntryCount() {
    int32_t count = 0;
    EndCallOnFailure(dataFile.Count(count));
    return count;
}

bool ReadEntry(int n) {
    const ListingOutcome outcome = dataFile.Read(n, RecordBuffer);
    EndCallOnFailure(outcome);
    return outcome.Ok();
}

void AppendEntry() {
    int32_t number = 0;
    EndCallOnFailure(dataFile.Append(RecordBuffer, number));
}

bool RewriteEntry(int& n, const ListingRecord& asRead) {
    int32_t number = n;
    const ListingOutcome outcome = dataFile.Rewrite(number, asRead, RecordBuffer);
    EndCallOnFailure(outcome);
    // The number is copied back even when the rewrite was refused.
    n = number;
    return outcome.Ok();
}

int RemoveEntriesNamed(const std::string& name) {
    ListingRemoval removal;
    EndCallOnFailure(dataFile.RemoveByName(name, removal));
    KeptCount = removal.Kept;
    return removal.Removed;
}
