#include "door/data_file.h"

#include <string>
#include <sys/stat.h>
#include <vector>

#include "door/door_state.h"
#include "kit/session/close_door.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/listing_file.h"

namespace {

ListingFile dataFile;
// The addresses LoadEntryAddresses read, one per record.
std::vector<StoredAddress> entryAddresses;

// The library leaves the file whole on every failure, so the call can end here.
[[noreturn]] void EndCall(const ListingOutcome& outcome) {
    NewLines(1);
    PrintText("Sorry, the BBS list cannot be used just now:", 0, 1, 12);
    PrintText(outcome.error, 0, 1, 14);
    PrintText("Nothing already stored was lost. Please tell the sysop.", 0, 1, 14);
    NoteCallEnd(outcome.error);
    CloseDoor();
}

void EndCallOnFailure(const ListingOutcome& outcome) {
    if (outcome.status == ListingStatus::Failed) EndCall(outcome);
}

}  // namespace

void OpenDataFile() {
    const ListingOutcome outcome = dataFile.Open(ListingFileName);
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

void AppendEntry(const std::string& address) {
    int32_t number = 0;
    EndCallOnFailure(dataFile.Append(RecordBuffer, number, address));
}

bool RewriteEntry(int& n, const ListingRecord& asRead) {
    int32_t number = n;
    const ListingOutcome outcome = dataFile.Rewrite(number, asRead, RecordBuffer);
    EndCallOnFailure(outcome);
    n = number;
    return outcome.Ok();
}

bool SetEntryAddress(int& n, const ListingRecord& asRead, const std::string& address) {
    int32_t number = n;
    const ListingOutcome outcome = dataFile.SetAddress(number, asRead, address);
    EndCallOnFailure(outcome);
    n = number;
    return outcome.Ok();
}

void LoadEntryAddresses() {
    entryAddresses.clear();
    // Most lists have no address file: they are not read a second time.
    struct stat st {};
    if (stat(AddressPathFor(dataFile.Path()).c_str(), &st) == -1) return;
    int32_t count = 0;
    std::vector<ListingRecord> records;
    EndCallOnFailure(dataFile.Count(count));
    EndCallOnFailure(dataFile.ReadRange(1, count, records));
    EndCallOnFailure(ReadListAddresses(dataFile.Path(), records, entryAddresses));
}

const StoredAddress* AddressOfEntry(int n) {
    if (n < 1 || static_cast<std::size_t>(n) > entryAddresses.size()) return nullptr;
    const StoredAddress& entry = entryAddresses[static_cast<std::size_t>(n - 1)];
    if (entry.address.empty() || !(entry.record == RecordBuffer)) return nullptr;
    return &entry;
}

int RemoveEntriesNamed(const std::string& name) {
    ListingRemoval removal;
    EndCallOnFailure(dataFile.RemoveByName(name, removal));
    KeptCount = removal.Kept;
    return removal.Removed;
}
