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

NodeSocket Failed(const std::string& what, int directory, int lock = -1) {
    NodeSocket none;
    none.problem = what + ": " + std::strerror(errno);
    if (lock >= 0) close(lock);
    close(directory);
    return none;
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

    const std::string lockName = NodeLockName(node);
    const int lock = openat(directory, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return Failed(place.directory + "/" + lockName, directory);
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return Failed(place.directory + "/" + lockName, directory, lock);
        close(lock);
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

void RemoveNodeSocket(int directoryFd, const char* name) {
    if (directoryFd >= 0 && name[0] != '\0') unlinkat(directoryFd, name, 0);
}
