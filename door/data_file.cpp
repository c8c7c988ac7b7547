#include "door/data_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "door/door_state.h"
#include "driver/local_terminal/local_terminal.h"
#include "kit/session/call_log.h"
#include "kit/session/close_door.h"
#include "kit/session/startup_line.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/listing_file.h"
#include "listfile/share_check.h"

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
    // The reason has to be noted before CloseDoor, which does not return.
    NoteCallEnd(outcome.error);
    CloseDoor();
}

void EndCallOnFailure(const ListingOutcome& outcome) {
    if (outcome.status == ListingStatus::Failed) EndCall(outcome);
}

}  // namespace

namespace {

// The directory the list is in: where its symbolic link leads, if it is one.
std::string ListDirectory() {
    char* resolved = realpath(ListingFileName, nullptr);
    if (resolved == nullptr) return ".";
    std::string directory(resolved);
    std::free(resolved);
    return directory.substr(0, std::max<std::size_t>(directory.rfind('/'), 1));
}

// Now, and again on the sysop's screen once the door has given it back: the
// menu is drawn over the start-up lines at once.
void TellSysop(const std::string& line, int color) {
    ShowStartupLine(line, color);
    LocalTerminalShowAfterExit(line);
}

// Once a run, before the list is first opened: on a directory whose file
// system could lose entries between hosts, the list is only read, and the
// sysop is told what to set.
ListingAccess AccessTheShareAllows() {
    const std::string directory = ListDirectory();
    const ShareCheck check = CheckShare(directory);
    if (check.Ok()) return ListingAccess::ReadWrite;
    LogEvent("the list is read only: its directory " + directory + " (" + check.fileSystem +
             ") is not fit for a list shared by several hosts",
             LogPriority::Warning);
    TellSysop("The BBS list is read only: " + directory + " is not fit for a list shared by several hosts:", 12);
    for (const std::string& problem : check.problems) {
        LogEvent("share check: " + problem, LogPriority::Warning);
        TellSysop("  " + problem, 14);
    }
    TellSysop("See docs/several-hosts.md, and check with tarvell --check-share.", 14);
    return ListingAccess::ReadOnly;
}

}  // namespace

void OpenDataFile() {
    static const ListingAccess access = AccessTheShareAllows();
    const ListingOutcome outcome = dataFile.Open(ListingFileName, access);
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
    // The number is copied back even when the rewrite was refused.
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
