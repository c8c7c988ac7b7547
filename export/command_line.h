#pragma once
#include <optional>
#include <string>

#include "export/export_type.h"
#include "listfile/in_directory.h"

// What Tarvdump's command line asks for: "tarvdump <type> [directory]",
// "tarvdump --help" or "tarvdump --version".
enum class TarvdumpRequest {
    Export,
    Help,
    Version,
    Usage,  // a first word starting with "-" that is neither option
};

struct TarvdumpCommand {
    TarvdumpRequest request = TarvdumpRequest::Export;
    // For Export: the type the first word names; none when the words name no
    // type (the list is still read first, then the usage is shown).
    std::optional<ExportType> type;
    // Where the list is read and the display file written; "" for the current directory.
    std::string directory;
};

TarvdumpCommand ReadCommandLine(int argc, char** argv);
