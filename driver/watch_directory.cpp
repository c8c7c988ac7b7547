/*
 * Finds or makes the private directory for the node sockets, and turns node numbers into file
 * names and back. Candidates are tried in a fixed order, and each must pass the same ownership and
 * mode check before it is used or listed.
 */
#include "driver/watch_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t PrivateMode = 0700;
constexpr char SocketPrefix[] = "node";

std::vector<std::string> Candidates() {
    std::vector<std::string> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path is taken; a relative one would depend on the current directory.
    if (runtime != nullptr && runtime[0] == '/') candidates.push_back(std::string(runtime) + "/tarvell");
    candidates.push_back("/run/tarvell");
    candidates.push_back("/tmp/tarvell-" + std::to_string(geteuid()));
    return candidates;
}

// "" when the directory is the user's own and private (made so when it is
// the user's and others could enter it), else why it is not usable.
std::string CheckPrivate(const std::string& path) {
    // Owner and mode are read and changed through this one descriptor, so they concern the same
    // directory even if the path is replaced meanwhile. O_NOFOLLOW makes a symbolic link at the
    // end of the path fail.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return path + ": " + std::strerror(errno);
    struct stat info {};
    std::string problem;
    if (fstat(fd, &info) != 0) problem = path + ": " + std::strerror(errno);
    else if (info.st_uid != geteuid()) problem = path + " belongs to another user";
    else if ((info.st_mode & 077) != 0 && fchmod(fd, PrivateMode) != 0)
        problem = path + " is open to other users: " + std::strerror(errno);
    close(fd);
    return problem;
}

}  // namespace

WatchPlace MakeWatchDirectory() {
    WatchPlace place;
    for (const std::string& candidate : Candidates()) {
        // A directory that already exists is no failure here; CheckPrivate decides whether it can
        // be used.
        if (mkdir(candidate.c_str(), PrivateMode) != 0 && errno != EEXIST) {
            place.error = candidate + ": " + std::strerror(errno);
            continue;
        }
        const std::string problem = CheckPrivate(candidate);
        if (problem.empty()) {
            place.directory = candidate;
            place.error.clear();
            return place;
        }
        place.error = problem;
    }
    // No candidate would do: directory was never set, and error tells of the last one tried.
    return place;
}

// Creates no directory, but CheckPrivate may still tighten the mode of one the user owns.
std::vector<std::string> ExistingWatchDirectories() {
    std::vector<std::string> found;
    for (const std::string& candidate : Candidates())
        if (CheckPrivate(candidate).empty()) found.push_back(candidate);
    return found;
}

std::string NodeSocketPath(const std::string& directory, int node) {
    return directory + "/" + SocketPrefix + std::to_string(node);
}

std::string NodeLockPath(const std::string& directory, int node) {
    return NodeSocketPath(directory, node) + ".lock";
}

int NodeOfSocketName(const std::string& name) {
    // sizeof counts the closing zero byte, so 5 - 1 leaves the 4 letters of the prefix.
    constexpr size_t prefix = sizeof SocketPrefix - 1;
    // At most five digits may follow, which also keeps the sum below well within an int.
    // "node1.lock" has six characters after the prefix and is turned away here.
    if (name.size() <= prefix || name.size() > prefix + 5 || name.compare(0, prefix, SocketPrefix) != 0) return -1;
    if (name[prefix] == '0' && name.size() > prefix + 1) return -1;  // each node has one name
    int node = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        node = node * 10 + (name[i] - '0');
    }
    // Five digits can still exceed the range: "node65535" gives 65535, "node70000" gives -1.
    return node <= 65535 ? node : -1;
}
