/*
 * Finds a drop file in a node's directory by listing the directory once and comparing upper-cased
 * names with the known ones. The order of DropFileNames decides between formats, and the sorted
 * listing decides between spellings of one name.
 */
#include "kit/session/drop_file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "listfile/upper_case.h"

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted and a dangling one is
    // not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The directory's names, sorted so that a directory holding both DOOR.SYS and
// door.sys gives the same answer every time; false when it cannot be read.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names, std::string& problem) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        problem = std::strerror(errno);
        return false;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared first.
    errno = 0;
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    // Saved at once because closedir may change errno.
    const int readError = errno;
    closedir(listing);
    if (readError != 0) {
        problem = std::strerror(readError);
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

std::vector<std::string> DropFileNames(int node) {
    const int n = node > 0 ? node : 1;
    return {"DOOR32.SYS", "DOOR.SYS", "PCBOARD.SYS", "CALLINFO.BBS", "DORINFO" + std::to_string(n) + ".DEF"};
}

std::string FindDropFileIn(const std::string& directory, int node, std::string& problem) {
    std::vector<std::string> names;
    if (!ListDirectory(directory, names, problem)) return "";
    const std::string separator = directory.ends_with('/') ? "" : "/";
    // The wanted names form the outer loop, so a DOOR.SYS is preferred to a CALLINFO.BBS wherever
    // they stand in the listing. A match that is no regular file is passed over and the search
    // goes on.
    for (const std::string& wanted : DropFileNames(node)) {
        for (const std::string& name : names) {
            if (UpperCase(name) != wanted) continue;
            const std::string path = directory + separator + name;
            if (IsRegularFile(path)) return path;
        }
    }
    return "";
}
