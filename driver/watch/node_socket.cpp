#include "driver/watch/node_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/watch/watch_directory.h"

namespace {

constexpr int HighestNode = 65535;

// The node this process claimed (ClaimLowestFreeNode) and the lock it holds.
int claimedNode = -1;
int claimedLock = -1;

NodeSocket Failed(const std::string& what, int directory, int lock = -1) {
    NodeSocket none;
    none.problem = what + ": " + std::strerror(errno);
    // A claimed node stays claimed: its number is the session's.
    if (lock >= 0 && lock != claimedLock) close(lock);
    close(directory);
    return none;
}

enum class LockTaken { Yes, Held, Failed };

// Opens the node's lock in the directory and takes it without waiting; on
// Yes, `lock` is the open lock. Held: a running node has it. Failed: errno
// says why.
LockTaken TakeNodeLock(int directory, int node, int& lock) {
    if (node == claimedNode) {
        lock = claimedLock;
        return LockTaken::Yes;
    }
    lock = openat(directory, NodeLockName(node).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return LockTaken::Failed;
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) return LockTaken::Yes;
    const int error = errno;
    close(lock);
    lock = -1;
    errno = error;
    return error == EWOULDBLOCK ? LockTaken::Held : LockTaken::Failed;
}

// bind() takes a path: this one reaches the socket's name through the open
// directory itself, not through the directory's name, which could be
// swapped meanwhile.
std::string PathThroughDescriptor(int directory, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(directory) + "/" + name;
}

}  // namespace

NodeSocket OpenNodeSocket(int node, int backlog) {
    NodeSocket opened;
    const WatchPlace place = MakeWatchDirectory();
    if (place.fd < 0) {
        opened.problem = "No directory for watching terminals: " + place.error;
        return opened;
    }
    const int directory = place.fd;
    opened.name = NodeSocketName(node);
    opened.path = NodeSocketPath(place.directory, node);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string bound = PathThroughDescriptor(directory, opened.name);
    if (opened.path.size() >= sizeof address.sun_path || bound.size() >= sizeof address.sun_path) {
        close(directory);
        opened.problem = opened.path + ": too long a name for a socket";
        return opened;
    }
    std::memcpy(address.sun_path, bound.c_str(), bound.size() + 1);

    int lock = -1;
    const LockTaken taken = TakeNodeLock(directory, node, lock);
    if (taken == LockTaken::Failed) return Failed(place.directory + "/" + NodeLockName(node), directory);
    if (taken == LockTaken::Held) {
        close(directory);
        opened.problem = "Node " + std::to_string(node) + " is running already; its socket stays its own";
        return opened;
    }
    // What is there now was left by a node that died.
    if (unlinkat(directory, opened.name.c_str(), 0) != 0 && errno != ENOENT)
        return Failed(opened.path, directory, lock);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed("socket", directory, lock);
    const mode_t umaskBefore = umask(0177);  // the socket is made 0600
    const int bindResult = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(umaskBefore);
    if (bindResult != 0 || listen(fd, backlog) != 0) {
        NodeSocket none = Failed(opened.path, directory, lock);
        close(fd);
        return none;
    }
    // The lock stays open, and held, for the rest of the run; so does the directory.
    opened.fd = fd;
    opened.directoryFd = directory;
    return opened;
}

NodeClaim ClaimLowestFreeNode() {
    NodeClaim claim;
    const WatchPlace place = MakeWatchDirectory();
    if (place.fd < 0) {
        claim.problem = "No directory for the nodes' locks: " + place.error;
        return claim;
    }
    for (int node = 1; node <= HighestNode && claim.node == 0 && claim.problem.empty(); ++node) {
        int lock = -1;
        const LockTaken taken = TakeNodeLock(place.fd, node, lock);
        if (taken == LockTaken::Failed) {
            claim.problem = place.directory + "/" + NodeLockName(node) + ": " + std::strerror(errno);
        } else if (taken == LockTaken::Yes) {
            claimedNode = claim.node = node;
            claimedLock = lock;
        }
    }
    close(place.fd);
    if (claim.node == 0 && claim.problem.empty()) claim.problem = "Every node number of " + place.directory + " is running";
    return claim;
}

void RemoveNodeSocket(int directoryFd, const char* name) {
    if (directoryFd >= 0 && name[0] != '\0') unlinkat(directoryFd, name, 0);
}
