#include "driver/watch/watch_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t PrivateMode = 0700;
constexpr char SocketPrefix[] = "node";

struct Candidate {
    std::string parent;
    std::string name;
    std::string Path() const { return parent + "/" + name; }
};

std::vector<Candidate> Candidates() {
    std::vector<Candidate> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') candidates.push_back({runtime, "tarvell"});
    candidates.push_back({"/run", "tarvell"});
    candidates.push_back({"/tmp", "tarvell-" + std::to_string(geteuid())});
    return candidates;
}

std::string Failure(const std::string& path) { return path + ": " + std::strerror(errno); }

// Whether another user could replace what the directory holds: one that
// others may write (or that belongs to another user) only when it is sticky,
// as /tmp is, so that what the user made in it stays the user's.
bool OthersMayReplaceIn(const struct stat& parent) {
    const bool othersWrite = (parent.st_mode & 022) != 0 || (parent.st_uid != geteuid() && parent.st_uid != 0);
    return othersWrite && (parent.st_mode & S_ISVTX) == 0;
}

// The candidate opened, made first when `make`: a real directory (no link),
// the user's own, closed to others (made so when others could enter it), in
// a parent where nobody else can swap it for another. The descriptor, or -1
// with why in problem.
int OpenPrivate(const Candidate& candidate, bool make, std::string& problem) {
    const int parent = open(candidate.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        problem = Failure(candidate.parent);
        return -1;
    }
    struct stat info {};
    int fd = -1;
    if (fstat(parent, &info) != 0) problem = Failure(candidate.parent);
    else if (OthersMayReplaceIn(info)) problem = candidate.parent + " is open to other users and not sticky";
    else if (make && mkdirat(parent, candidate.name.c_str(), PrivateMode) != 0 && errno != EEXIST)
        problem = Failure(candidate.Path());
    else if ((fd = openat(parent, candidate.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
        problem = Failure(candidate.Path());
    close(parent);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0) problem = Failure(candidate.Path());
    else if (info.st_uid != geteuid()) problem = candidate.Path() + " belongs to another user";
    else if ((info.st_mode & 077) != 0 && fchmod(fd, PrivateMode) != 0)
        problem = candidate.Path() + " is open to other users: " + std::strerror(errno);
    if (problem.empty()) return fd;
    close(fd);
    return -1;
}

}  // namespace

WatchPlace MakeWatchDirectory() {
    WatchPlace place;
    for (const Candidate& candidate : Candidates()) {
        place.fd = OpenPrivate(candidate, true, place.error);
        if (place.fd >= 0) {
            place.directory = candidate.Path();
            place.error.clear();
            return place;
        }
    }
    return place;
}

std::vector<std::string> ExistingWatchDirectories() {
    std::vector<std::string> found;
    for (const Candidate& candidate : Candidates()) {
        std::string problem;
        const int fd = OpenPrivate(candidate, false, problem);
        if (fd < 0) continue;
        close(fd);
        found.push_back(candidate.Path());
    }
    return found;
}

std::string NodeSocketName(int node) { return SocketPrefix + std::to_string(node); }

std::string NodeLockName(int node) { return NodeSocketName(node) + ".lock"; }

std::string NodeSocketPath(const std::string& directory, int node) { return directory + "/" + NodeSocketName(node); }

int NodeOfSocketName(const std::string& name) {
    constexpr size_t prefix = sizeof SocketPrefix - 1;
    if (name.size() <= prefix || name.size() > prefix + 5 || name.compare(0, prefix, SocketPrefix) != 0) return -1;
    if (name[prefix] == '0' && name.size() > prefix + 1) return -1;  // each node has one name
    int node = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        node = node * 10 + (name[i] - '0');
    }
    return node <= 65535 ? node : -1;
}
