/*
 * Runs the export from the command line to the exit status. Options are answered first, without
 * touching the list. Otherwise the list is opened, counted and read, and only then is a missing
 * type answered with the usage. The display file is built whole in memory before the old one is
 * replaced, so a failure up to that point leaves the old file alone.
 */
#include "export/tarvdump.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "export/command_line.h"
#include "export/display_layout.h"
#include "export/export_screen.h"
#include "listfile/file_replace.h"
#include "listfile/listing_file.h"

namespace {

// The entry table holds this many; the rest of a longer list is left out.
constexpr int32_t MaxEntries = 500;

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
    // Only an estimate to save reallocations; a longer text still fits.
    out.reserve(2048 + entries.size() * 110);
    AppendDisplayHead(type, out);
    for (const ListingRecord& entry : entries) {
        screen.ShowWriting(static_cast<int32_t>(entries.size()), DisplayProgressText(type));
        AppendDisplayRow(type, entry, out);
    }
    AppendDisplayTail(type, out);
    return out;
}

}  // namespace

int RunTarvdump(int argc, char** argv) {
    // Decides between the drawn screen and plain lines for the whole run.
    ExportScreen screen(stdout, stderr, isatty(STDOUT_FILENO) == 1);
    const TarvdumpCommand command = ReadCommandLine(argc, argv);
    if (command.request != TarvdumpRequest::Export) {
        if (command.request == TarvdumpRequest::Version)
            screen.ShowVersion();
        else
            screen.ShowUsage();
        screen.Finish();
        // Help that was asked for is a success; an unknown option shows the same text but fails.
        return command.request == TarvdumpRequest::Usage ? ExitUsage : 0;
    }

    // The list is never created here: a missing one is an error, not an empty list.
    ListingFile list;
    ListingOutcome outcome = list.Open(InDirectory(command.directory, ListingFileName), ListingAccess::ReadOnly);
    // Checked before ShowTitles, so a missing list prints only its error.
    if (!outcome.Ok()) return Fail(screen, outcome.error);
    int32_t count = 0;
    outcome = list.Count(count);
    if (!outcome.Ok()) return Fail(screen, outcome.error);

    screen.ShowTitles();
    std::vector<ListingRecord> entries;
    // One read of one file: a deletion on another node cannot mix two lists.
    outcome = list.ReadRange(1, std::min(count, MaxEntries), entries);
    if (!outcome.Ok()) return Fail(screen, outcome.error);
    // The records are already in memory; this only shows the count going up, and nothing for an
    // empty list.
    for (std::size_t i = 0; i < entries.size(); ++i) screen.ShowReading(static_cast<int32_t>(i + 1));
    if (count > MaxEntries) screen.ShowLeftOut(count - MaxEntries, MaxEntries);

    // ReadCommandLine leaves the type empty for an unknown word or a wrong number of words.
    if (!command.type) {
        screen.ShowUsage();
        screen.Finish();
        return ExitUsage;
    }

    const std::string error = ReplaceFileBytes(InDirectory(command.directory, DisplayFileName(*command.type)),
                                               BuildDisplayFile(*command.type, entries, screen));
    if (!error.empty()) return Fail(screen, error);
    screen.ShowDone();
    screen.Finish();
    return 0;
}
