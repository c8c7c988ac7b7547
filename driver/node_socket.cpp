/*
 * Claims a node's name with a lock file and opens its listening Unix socket. The order is fixed:
 * directory, length check, lock, removal of an old socket, then bind and listen. Each early return
 * leaves fd at -1 with the reason in problem, but path may be filled in already, so fd is what
 * tells success.
 */
#include "driver/node_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/watch_directory.h"

namespace {

// The message is made before the lock is closed, as close may change errno. Closing also gives the
// lock up.
NodeSocket Failed(const std::string& what, int lock = -1) {
    NodeSocket none;
    none.problem = what + ": " + std::strerror(errno);
    if (lock >= 0) close(lock);
    return none;
}

}  // namespace

NodeSocket OpenNodeSocket(int node, int backlog) {
    NodeSocket opened;
    const WatchPlace place = MakeWatchDirectory();
    if (place.directory.empty()) {
        opened.problem = "No directory for watching terminals: " + place.error;
        return opened;
    }
    opened.path = NodeSocketPath(place.directory, node);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero, which the copy below includes.
    if (opened.path.size() >= sizeof address.sun_path) {
        opened.problem = opened.path + ": too long a name for a socket";
        return opened;
    }
    std::memcpy(address.sun_path, opened.path.c_str(), opened.path.size() + 1);

    const std::string lockPath = NodeLockPath(place.directory, node);
    // The lock must be held before the unlink below, or a second start would remove a running
    // node's socket.
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return Failed(lockPath);
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return Failed(lockPath, lock);
        close(lock);
        opened.problem = "Node " + std::to_string(node) + " is running already; its socket stays its own";
        return opened;
    }
    // What is there now was left by a node that died.
    if (unlink(opened.path.c_str()) != 0 && errno != ENOENT) return Failed(opened.path, lock);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed("socket", lock);
    const mode_t umaskBefore = umask(0177);  // the socket is made 0600
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(umaskBefore);
    if (bound != 0 || listen(fd, backlog) != 0) {
        // Made before close(fd), so that it reports the errno of bind or listen.
        NodeSocket none = Failed(opened.path, lock);
        close(fd);
        return none;
    }
    // The lock stays open, and held, for the rest of the run.
    opened.fd = fd;
    return opened;
}
