/*
 * Runs the share check from the command line: RunCheckShareCommand passes the directory to
 * CheckShare, and ShareReport turns the result into the printed text. The same ShareCheck decides
 * both the wording and the exit status.
 */
#include "door/share_command.h"

#include <cstdio>

std::string ShareReport(const std::string& directory, const ShareCheck& check) {
    std::string report = directory + ": " + (check.fileSystem.empty() ? "" : check.fileSystem + ", ") +
                         (check.network ? "shared over a network" : "a file system of this host");
    if (check.Ok()) {
        return report + (check.network ? ": fit for a list shared by nodes on several hosts\n"
                                       : ": fit for a list shared by the nodes of this host\n");
    }
    report += ": not fit for a list shared by nodes on several hosts:\n";
    for (const std::string& problem : check.problems) report += "  - " + problem + "\n";
    return report + "See docs/several-hosts.md for the settings a shared list needs.\n";
}

int RunCheckShareCommand(int argc, char** argv) {
    if (argc > 1) {
        std::fputs("Usage: tarvell --check-share [DIR]\n", stderr);
        return 1;
    }
    // argv starts at DIR itself, not at the program's name, so argv[0] is the directory. A surplus
    // argument has already returned 1, the status of an unfit directory too.
    const std::string directory = argc == 1 ? argv[0] : ".";
    const ShareCheck check = CheckShare(directory);
    std::fputs(ShareReport(directory, check).c_str(), stdout);
    // A full disk or a closed pipe is told by the exit status.
    return std::fflush(stdout) == 0 && check.Ok() ? 0 : 1;
}
