/*
 * Sorts the first word into an option, an unknown option or a type name.
 */
#include "export/command_line.h"

#include <string_view>

TarvdumpCommand ReadCommandLine(int argc, char** argv) {
    TarvdumpCommand command;
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help") command.request = TarvdumpRequest::Help;
    else if (first == "--version") command.request = TarvdumpRequest::Version;
    else if (first.starts_with('-')) command.request = TarvdumpRequest::Usage;
    // Export with no word, or with more than two, returns without a type: "ansi lists more" makes
    // argc 4 and stops here.
    if (command.request != TarvdumpRequest::Export || argc < 2 || argc > 3) return command;
    command.type = ExportTypeNamed(first);
    if (argc == 3) {
        command.directory = argv[2];
        if (command.directory.empty()) command.type.reset();  // names no directory
    }
    return command;
}
