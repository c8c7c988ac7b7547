#pragma once
#include <string>
#include <vector>

// Whether a directory may hold a list that nodes on several hosts share.
// The list needs POSIX locks that exclude across hosts and close-to-open
// consistency: a file opened after the lock was taken shows what the last
// holder wrote. A local file system gives that to the nodes of its one host
// and passes at once. A network file system passes when its client's
// settings are ones known to give it (NFS mounted with locks and
// close-to-open; GlusterFS with the client and volume caches of
// docs/several-hosts.md off) and a lock-ordered write and read through two
// descriptors, in two processes, in that directory behaves; any other
// network file system fails, since the door cannot tell whether a cache
// would lose entries there. The test leaves no file behind.

struct ShareCheck {
    std::string fileSystem;  // as the mount table names it: "ext4", "nfs4", "fuse.glusterfs"
    bool network = false;    // shared over a network
    // Each says what is wrong and which setting mends it; none: fit.
    std::vector<std::string> problems;

    bool Ok() const { return problems.empty(); }
};

ShareCheck CheckShare(const std::string& directory);

// A mount as the mount table tells it: where, its type, what is mounted
// ("server:volume") and its mount and file-system options, comma-separated.
struct MountFacts {
    std::string point, type, source, options;
};

// The settings part of CheckShare for a network file system, without the
// test in the directory: what the mount lacks for a shared list.
std::vector<std::string> SettingsProblems(const MountFacts& mount);
