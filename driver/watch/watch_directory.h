#pragma once
#include <string>
#include <vector>

// Where the nodes of a board listen for the sysop's watching terminals: one
// directory per user, shared by every node that user runs, private to that
// user. It is $XDG_RUNTIME_DIR/tarvell when XDG_RUNTIME_DIR names an absolute
// directory, else /run/tarvell when that is usable, else /tmp/tarvell-<uid>.
// A directory is usable when it is a real directory (no link) owned by the
// user and open to nobody else, in a parent where nobody else can replace
// it: one that others may write is refused unless it is sticky. One created
// here gets mode 0700, and one of the user's own that others could enter is
// closed to them first. A node opens its directory once and makes, replaces
// and removes its files only through that descriptor, so that whatever
// happens to the path during the call, nothing outside the directory it
// checked is touched.
struct WatchPlace {
    std::string directory;  // empty when there is none
    int fd = -1;            // the directory, open (close-on-exec); -1 when there is none
    std::string error;      // why, when there is none
};
// The node's directory, made when it does not exist yet.
WatchPlace MakeWatchDirectory();
// Every usable directory in the order above, for the watching terminal: a
// node started without XDG_RUNTIME_DIR (by a service) is found from a login
// that has it.
std::vector<std::string> ExistingWatchDirectories();

// The node's socket and its lock: their names in the directory, and the
// socket's path for the watchers.
std::string NodeSocketName(int node);
std::string NodeLockName(int node);
std::string NodeSocketPath(const std::string& directory, int node);
// The node number in a socket's file name ("node7" gives 7); -1 for any other name.
int NodeOfSocketName(const std::string& name);
