#include "door/import_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "door/list_import.h"
#include "door/shared_list.h"
#include "kit/session/call_log.h"
#include "listfile/board_names.h"
#include "listfile/in_directory.h"
#include "listfile/listing_file.h"
#include "listfile/whole_file_io.h"

namespace {

// A shared list of 16 MiB holds some 50,000 boards; anything larger is no such list.
constexpr off_t MostImportBytes = off_t{16} << 20;

int Refuse(const std::string& message) {
    std::fprintf(stderr, "tarvell: %s\n", message.c_str());
    return 1;
}

// The whole file, or why not: only a regular file of at most MostImportBytes.
std::string ReadImportFile(const std::string& path, std::string& bytes) {
    switch (ReadRegularFile(path, static_cast<std::size_t>(MostImportBytes), bytes)) {
    case WholeFileRead::Read: return "";
    case WholeFileRead::CannotOpen:
    case WholeFileRead::CannotRead: return std::strerror(errno);
    case WholeFileRead::NotRegular: return "it is not a regular file";
    case WholeFileRead::TooLarge: break;
    }
    return "it is larger than 16 MiB, more than any list of boards";
}

// Who imports: the sysop named in the board's door.cfg, else the login.
std::string SysopName(const std::string& directory) {
    std::string name = ReadBoardNames(InDirectory(directory, BoardConfigFileName)).sysop;
    if (!name.empty()) return name;
    const passwd* user = getpwuid(geteuid());
    return user != nullptr && user->pw_name != nullptr ? user->pw_name : "Sysop";
}

}  // namespace

int RunImportCommand(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Refuse("--import needs the file to import and, if not here, the list's directory");
    const std::string file = argv[2];
    const std::string directory = argc == 4 ? argv[3] : "";

    std::string bytes;
    std::string problem = ReadImportFile(file, bytes);
    SharedList shared;
    if (problem.empty()) problem = ReadSharedList(bytes, shared);
    if (!problem.empty()) return Refuse("Cannot import " + file + ": " + problem + "; nothing was added.");

    ListingFile list;
    ListingOutcome outcome = list.Open(InDirectory(directory, ListingFileName));
    ImportCounts counts;
    if (outcome.Ok()) outcome = ImportEntries(list, shared.entries, SysopName(directory), counts);
    if (!outcome.Ok()) return Refuse(outcome.error + (counts.added > 0 ? "" : "; nothing was added."));
    counts.notInternet = shared.notInternet;
    counts.badAddress = shared.badAddress;

    const std::string summary = "imported " + file + ": " + ImportSummary(counts);
    std::printf("%s\n", summary.c_str());
    const bool told = std::fflush(stdout) == 0;  // a full disk or a closed pipe is told by the exit status
    const std::string logProblem = ChooseCallLog(InDirectory(directory, "tarvell.log"));
    if (!logProblem.empty()) std::fprintf(stderr, "tarvell: %s\n", logProblem.c_str());
    LogEvent(summary);
    return told ? 0 : 1;
}
