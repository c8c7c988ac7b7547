#pragma once
#include <string>

// The socket a node listens on for watching terminals, in the user's watch
// directory (watch_directory.h), named after the node, mode 0600. A lock
// beside it, held for as long as the node runs and let go with the process
// however it ends, makes it the node's own: a socket left by a node that
// died is replaced, a running node's is never taken. Both are made, and the
// socket is removed, through the directory's descriptor only.
struct NodeSocket {
    int fd = -1;           // listening and non-blocking; -1 when there is none
    int directoryFd = -1;  // the watch directory, kept open for RemoveNodeSocket
    std::string name;      // the socket's name in it
    std::string path;      // the socket's path, for messages
    std::string problem;   // why there is none
};
NodeSocket OpenNodeSocket(int node, int backlog);
// Removes the socket from the directory it was made in; safe in a signal handler.
void RemoveNodeSocket(int directoryFd, const char* name);

// NODE=AUTO: the lowest node number (from 1) whose lock no running node of
// the watch directory holds, taken at once and held for the rest of the run,
// so that two doors starting together never get the same number. A later
// OpenNodeSocket for that node uses the lock held.
struct NodeClaim {
    int node = 0;         // 0 when none was taken
    std::string problem;  // why not
};
NodeClaim ClaimLowestFreeNode();
