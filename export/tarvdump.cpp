#include "export/tarvdump.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "export/command_line.h"
#include "export/display_layout.h"
#include "export/export_screen.h"
#include "export/html_page.h"
#include "export/json_list.h"
#include "export/syncterm_list.h"
#include "listfile/board_names.h"
#include "listfile/file_replace.h"
#include "listfile/listing_file.h"

namespace {

// The display files' entry table holds this many; the rest of a longer list
// is left out of them.
constexpr int32_t MaxDisplayEntries = 500;

// Status 1 is for files that could not be read or written, 2 for a wrong command line.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Finish is part of it, so that a failing path also restores the terminal's colours and flushes.
int Fail(ExportScreen& screen, const std::string& message) {
    screen.ShowError(message);
    screen.Finish();
    return ExitFailure;
}

std::string BuildDisplayFile(ExportType type, const std::vector<ListingRecord>& entries, ExportScreen& screen) {
    std::string out;
    out.reserve(2048 + entries.size() * 110);
    AppendDisplayHead(type, out);
    for (const ListingRecord& entry : entries) {
        screen.ShowWriting(static_cast<int32_t>(entries.size()), ExportProgressText(type));
        AppendDisplayRow(type, entry, out);
    }
    AppendDisplayTail(type, out);
    return out;
}

// The web page, the JSON list and the dialing directory.
std::string BuildSharedFile(ExportType type, const std::string& directory, const std::vector<ListingRecord>& records,
                            ExportScreen& screen) {
    ExportList list;
    list.board = ReadBoardNames(InDirectory(directory, BoardConfigFileName)).board;
    list.generated = std::time(nullptr);
    std::vector<StoredAddress> addresses;
    // Without its address file the list is still written, every entry without an address.
    if (!ReadListAddresses(InDirectory(directory, ListingFileName), records, addresses).Ok())
        addresses.assign(records.size(), {});
    for (std::size_t i = 0; i < records.size(); ++i) {
        ExportEntry entry{records[i], std::nullopt, addresses[i].check};
        BoardAddress address;
        if (!addresses[i].address.empty() && ParseBoardAddress(addresses[i].address, address).empty())
            entry.address = address;
        list.entries.push_back(entry);
    }
    int32_t written = 0;
    for (const ExportEntry& entry : list.entries)
        if (type != ExportType::Syncterm || entry.address) ++written;
    const RowProgress progress = [&] { screen.ShowWriting(written, ExportProgressText(type)); };
    if (type == ExportType::Html) return BuildHtmlPage(list, progress);
    if (type == ExportType::Json) return BuildJsonList(list, progress);
    return BuildSynctermList(list, progress);
}

}  // namespace

int RunTarvdump(int argc, char** argv) {
    ExportScreen screen(stdout, stderr, isatty(STDOUT_FILENO) == 1);
    const TarvdumpCommand command = ReadCommandLine(argc, argv);
    if (command.request != TarvdumpRequest::Export) {
        if (command.request == TarvdumpRequest::Version)
            screen.ShowVersion();
        else
            screen.ShowUsage();
        screen.Finish();
        return command.request == TarvdumpRequest::Usage ? ExitUsage : 0;
    }

    // The list is never created here: a missing one is an error, not an empty list.
    ListingFile list;
    ListingOutcome outcome = list.Open(InDirectory(command.directory, ListingFileName), ListingAccess::ReadOnly);
    if (!outcome.Ok()) return Fail(screen, outcome.error);
    int32_t count = 0;
    outcome = list.Count(count);
    if (!outcome.Ok()) return Fail(screen, outcome.error);

    screen.ShowTitles();
    // The display files take 500 entries; without a type (the usage is shown
    // below) the list is read as far as for them.
    const bool limited = !command.type || IsDisplayFile(*command.type);
    const int32_t wanted = limited ? std::min(count, MaxDisplayEntries) : count;
    std::vector<ListingRecord> entries;
    // One read of one file: a deletion on another node cannot mix two lists.
    outcome = list.ReadRange(1, wanted, entries);
    if (!outcome.Ok()) return Fail(screen, outcome.error);
    for (std::size_t i = 0; i < entries.size(); ++i) screen.ShowReading(static_cast<int32_t>(i + 1));
    if (count > wanted) screen.ShowLeftOut(count - wanted, wanted);

    if (!command.type) {
        screen.ShowUsage();
        screen.Finish();
        return ExitUsage;
    }

    const ExportType type = *command.type;
    const std::string contents = IsDisplayFile(type) ? BuildDisplayFile(type, entries, screen)
                                                     : BuildSharedFile(type, command.directory, entries, screen);
    const std::string error = ReplaceFileBytes(InDirectory(command.directory, ExportFileName(type)), contents);
    if (!error.empty()) return Fail(screen, error);
    screen.ShowDone();
    screen.Finish();
    return 0;
}
