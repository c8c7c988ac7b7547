/*
 * Decides whether a directory suits a list shared between hosts, first from how it is mounted and
 * then by trying it. CheckShare gets the file system type from statfs and the mount's facts from
 * /proc/self/mountinfo, and a local type ends the check there. For a network type,
 * SettingsProblems judges the mount options or the GlusterFS client's state, and ProbeDirectory
 * plays two nodes with a forked child on a temporary file. Problems are gathered as text, and an
 * empty string or list means that nothing was found.
 */
#include "listfile/share_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "listfile/whole_file_io.h"

namespace {

// statfs types of file systems whose files other hosts may share.
bool NetworkType(long type) {
    constexpr long Types[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE: GlusterFS, sshfs, sync services
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x7461636F,  // OCFS2
        0x01161970,  // GFS2
    };
    return std::find(std::begin(Types), std::end(Types), type) != std::end(Types);
}

// The mount table escapes blanks and backslashes as \040 and \134.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three digits must follow the backslash, or it is copied as it stands. In "a\040b" the
        // backslash is at 1, "040" read as octal is 32, a blank, and the result is "a b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The whole of a file, or nothing where it cannot be read. Files under
// /proc and .meta tell no size, so it reads to the end.
std::string FileText(const std::string& path) {
    std::string text;
    // O_NONBLOCK keeps the open from waiting if the path turns out to be a FIFO without a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
    // A read error part way drops what was gathered, so a caller never judges settings by half a
    // file.
    if (got < 0) text.clear();
    (void)close(fd);  // read only: nothing to lose
    return text;
}

// The blank-separated fields of a line.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    // Searching for the next non-blank first means that a run of blanks gives no empty field. The
    // last field has no blank after it, so its end is capped at the line's length.
    for (std::size_t start = 0; (start = line.find_first_not_of(' ', start)) != std::string_view::npos;) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.emplace_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

// The mount that holds files of device: "36 35 98:0 / /mnt rw,noatime master:1 - ext4 /dev/sda1 rw".
bool FindMount(dev_t device, MountFacts& mount) {
    const std::string table = FileText("/proc/self/mountinfo");
    // The third field of a mountinfo line is the device as major:minor, the same device number
    // that stat reports for files on that mount.
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::size_t start = 0, end; start < table.size(); start = end + 1) {
        end = std::min(table.find('\n', start), table.size());
        const std::vector<std::string> fields = Fields(std::string_view(table).substr(start, end - start));
        // The number of optional fields after the sixth varies, so the "-" that ends them is
        // searched for from index 6. In the example line it is at index 7 of 11 fields, which
        // leaves exactly the four needed: the dash, the type, the source and the file system's
        // options. A line without a dash leaves 0 and is skipped.
        if (fields.size() < 6 || fields[2] != wanted) continue;
        const auto dash = std::find(fields.begin() + 6, fields.end(), "-");
        if (fields.end() - dash < 4) continue;
        mount.type = dash[1];
        mount.point = Unescaped(fields[4]);
        mount.source = Unescaped(dash[2]);
        // Options of the mount and of the file system stand in separate fields; joined by a comma,
        // HasOption can search both at once.
        mount.options = fields[5] + "," + dash[3];
        if (fields[3] == "/") return true;  // the file system's own root, not a bind mount inside it
    }
    // With no mount of the file system's root in the table, the last matching bind mount has
    // filled in the facts and still counts as found.
    return !mount.type.empty();
}

bool HasOption(const MountFacts& mount, const std::string& option) {
    // The commas added at both ends make this match whole options only: ",cto," is not found in
    // ",rw,nocto,", while the first and last options still match.
    return ("," + mount.options + ",").find("," + option + ",") != std::string::npos;
}

void CheckNfs(const MountFacts& mount, std::vector<std::string>& problems) {
    // local_lock=flock is let through, because it keeps only flock locks on the host and the locks
    // used here are fcntl ones.
    if (HasOption(mount, "nolock") || HasOption(mount, "local_lock=posix") || HasOption(mount, "local_lock=all"))
        problems.push_back("its locks stay on this host (" + mount.point +
                           " is mounted with nolock or local_lock): mount it with local_lock=none");
    if (HasOption(mount, "nocto"))
        problems.push_back("it is mounted with nocto: mount " + mount.point + " with cto (close-to-open)");
}

// A GlusterFS client shows its command line and the translators of its
// volume graph under the mount's .meta directory.
void CheckGluster(const MountFacts& mount, std::vector<std::string>& problems) {
    const std::string meta = mount.point + "/.meta";
    const std::string command = FileText(meta + "/cmdline");
    // Without the command line no setting can be judged, so this is reported as the one problem
    // instead of listing every setting as missing.
    if (command.empty()) {
        problems.push_back("the GlusterFS client's settings cannot be read from " + meta + "/cmdline");
        return;
    }
    for (const char* setting : {"attribute-timeout=0", "entry-timeout=0", "negative-timeout=0", "direct-io-mode=enable"}) {
        if (command.find(std::string("--") + setting) == std::string::npos)
            problems.push_back(mount.point + " is not mounted with " + setting);
    }
    // "files:bbs" gives "bbs". Without a colon, find returns npos, npos + 1 wraps to 0 and the
    // whole source is used.
    const std::string volume = mount.source.substr(mount.source.find(':') + 1);
    // Pairs the translator type seen in the client's graph with the volume option that switches it
    // off. The names do not always correspond: md-cache is governed by performance.stat-prefetch.
    const struct {
        const char* type;
        const char* option;
    } caches[] = {
        {"performance/write-behind", "performance.write-behind"},
        {"performance/md-cache", "performance.stat-prefetch"},
        {"performance/quick-read", "performance.quick-read"},
        {"performance/open-behind", "performance.open-behind"},
        {"performance/io-cache", "performance.io-cache"},
        {"performance/read-ahead", "performance.read-ahead"},
    };
    const std::string graph = meta + "/graphs/active";
    DIR* translators = opendir(graph.c_str());
    if (translators == nullptr) {
        problems.push_back("the GlusterFS client's volume graph cannot be read from " + graph);
        return;
    }
    std::vector<std::string> types;
    while (const dirent* entry = readdir(translators)) {
        // An entry without a readable type file, as is usual for "." and "..", yields an empty
        // string, which equals none of the cache types.
        std::string type = FileText(graph + "/" + entry->d_name + "/type");
        types.push_back(type.erase(type.find_last_not_of("\n") + 1));
    }
    closedir(translators);
    for (const auto& cache : caches) {
        if (std::find(types.begin(), types.end(), cache.type) != types.end())
            problems.push_back(std::string("the volume's ") + cache.option + " is on: gluster volume set " + volume +
                               " " + cache.option + " off");
    }
}

// Reads errno, so it must be called before any other call that could change it.
std::string Failure(const std::string& action, const std::string& path) {
    return action + " " + path + ": " + std::strerror(errno);
}

bool SetLock(int fd, short type, bool wait) {
    // Start and length stay zero, which for fcntl locks means the whole file, however far it
    // grows.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    // A signal can interrupt a waiting F_SETLKW, so EINTR means trying again and not that the lock
    // was refused.
    while ((result = fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock)) == -1 && errno == EINTR) {
    }
    return result == 0;
}

// Tells whether the file's first byte is the expected one; a failed read or an empty file counts
// as no. The cached pages are offered for dropping first, so that the read is more likely to reach
// the file system than this host's memory.
bool Holds(int fd, char expected) {
    char seen = 0;
    std::size_t got = 0;
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);  // advice only
    return ReadFully(fd, &seen, 1, 0, got) && got == 1 && seen == expected;
}

// The other node: refused the lock while the first holds it, then, once it
// has the lock, sees the first's write through a descriptor opened after
// the lock and writes its own. Its exit status says which step failed.
[[noreturn]] void SecondNode(const std::string& path, int told) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) _exit(10);
    // The parent holds the lock at this point, so getting it here means that locks do not exclude.
    // The parent is told only after the refusal, which keeps it from unlocking too early.
    if (SetLock(fd, F_WRLCK, false)) _exit(11);
    const char ready = 'r';
    if (write(told, &ready, 1) != 1) _exit(10);
    if (!SetLock(fd, F_WRLCK, true)) _exit(10);
    // Close-to-open consistency promises current contents only to a file opened after the lock was
    // gained, so the descriptor opened before it is not used for reading.
    const int fresh = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fresh < 0) _exit(10);
    if (!Holds(fresh, '2')) _exit(12);
    // Closing any descriptor of a file drops the process's fcntl locks on it, so the write has to
    // come before the close. A network file system may report a failed write only at close, hence
    // the check.
    if (!WriteFully(fresh, "3", 1, 0) || close(fresh) != 0) _exit(10);
    _exit(0);
}

// Turns SecondNode's exit status into a message, empty for success. Status 10, for a step that
// failed for other reasons, falls to the default.
std::string SecondNodeProblem(int status) {
    if (!WIFEXITED(status)) return "the test's second process did not end normally";
    switch (WEXITSTATUS(status)) {
        case 0: return {};
        case 11: return "a lock held by one process does not keep out another";
        case 12: return "a write made under the lock is not seen by the next holder";
        default: return "the test's second process could not open or lock the test file";
    }
}

// The two nodes' lock-ordered hand-over, then a replacement.
std::string TryHandOver(const std::string& path, int fd) {
    if (!WriteFully(fd, "1", 1, 0)) return Failure("Cannot write", path);
    if (!SetLock(fd, F_WRLCK, false)) return "fcntl locks do not work here (" + std::string(std::strerror(errno)) + ")";
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return Failure("Cannot test", path);
    // A forked child does not inherit fcntl locks, so it competes for the lock as an unrelated
    // process would.
    const pid_t child = fork();
    if (child == 0) SecondNode(path, pipeEnds[1]);
    (void)close(pipeEnds[1]);
    char ready = 0;
    // With the parent's own write end closed, this read returns 0 if the child exits before
    // reporting, instead of blocking. No 2 is written then, and the child's exit status gives the
    // reason.
    const bool told = child > 0 && read(pipeEnds[0], &ready, 1) == 1;
    (void)close(pipeEnds[0]);
    std::string problem = child < 0 ? Failure("Cannot test", path) : "";
    if (told && !WriteFully(fd, "2", 1, 0)) problem = Failure("Cannot write", path);
    // The unlock must come before waitpid, since the child may be waiting for this lock and the
    // two would block each other. It is done after a failed write as well.
    SetLock(fd, F_UNLCK, false);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && problem.empty()) problem = SecondNodeProblem(status);
    if (!problem.empty()) return problem;
    if (!SetLock(fd, F_WRLCK, true)) return "fcntl locks do not work here (" + std::string(std::strerror(errno)) + ")";
    const int fresh = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fresh < 0) return Failure("Cannot open", path);
    if (!Holds(fresh, '3')) problem = "a write made under the lock is not seen by the next holder";
    (void)close(fresh);  // read only: closing it drops the lock, which is done with
    return problem;
}

// A file renamed over the test file must show at the next open.
std::string TryReplacement(const std::string& path, const std::string& directory, int fd) {
    std::string work = directory + "/.tarvell-check.XXXXXX";
    const int workFd = mkostemp(work.data(), O_CLOEXEC);
    if (workFd < 0) return Failure("Cannot create a test file in", directory);
    (void)close(workFd);  // empty: nothing to lose
    if (rename(work.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which may overwrite errno.
        std::string problem = Failure("Cannot rename a test file in", directory);
        (void)unlink(work.c_str());
        return problem;
    }
    struct stat old {}, now {};
    const int fresh = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fresh < 0) return Failure("Cannot open", path);
    std::string problem;
    if (fstat(fd, &old) != 0 || fstat(fresh, &now) != 0) problem = Failure("Cannot look up", path);
    else if (old.st_ino == now.st_ino && old.st_dev == now.st_dev)
        problem = "a file renamed over another is not seen at the next open";
    (void)close(fresh);
    return problem;
}

std::string ProbeDirectory(const std::string& directory) {
    std::string path = directory + "/.tarvell-check.XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return Failure("Cannot create a test file in", directory);
    std::string problem = TryHandOver(path, fd);
    // The replacement is tried only after a clean hand-over, because it leaves path naming another
    // file than fd.
    if (problem.empty()) problem = TryReplacement(path, directory, fd);
    (void)close(fd);
    // Whichever file path names by now is removed on every outcome, but a failure here does not
    // hide an earlier problem.
    if (unlink(path.c_str()) != 0 && problem.empty()) problem = Failure("Cannot remove the test file", path);
    return problem;
}

}  // namespace

std::vector<std::string> SettingsProblems(const MountFacts& mount) {
    std::vector<std::string> problems;
    // The prefix takes in both "nfs" and "nfs4". Any type outside the two known families, other
    // FUSE ones included, gets exactly one problem.
    if (mount.type.starts_with("nfs"))
        CheckNfs(mount, problems);
    else if (mount.type == "fuse.glusterfs")
        CheckGluster(mount, problems);
    else
        problems.push_back(mount.type + " is not known to keep locks and contents right between hosts");
    return problems;
}

ShareCheck CheckShare(const std::string& directory) {
    ShareCheck check;
    struct statfs fs {};
    struct stat st {};
    // A failed lookup returns with fileSystem empty and network false, so the problem list is what
    // tells it from a fit local directory.
    if (statfs(directory.c_str(), &fs) != 0 || stat(directory.c_str(), &st) != 0) {
        check.problems.push_back(Failure("Cannot look up", directory));
        return check;
    }
    MountFacts mount;
    check.network = NetworkType(static_cast<long>(fs.f_type));
    if (!FindMount(st.st_dev, mount)) mount.type = "an unknown file system";
    check.fileSystem = mount.type;
    if (!check.network) return check;
    check.problems = SettingsProblems(mount);
    // The probe runs even when the settings were already found wanting, so one call reports both.
    const std::string problem = ProbeDirectory(directory);
    if (!problem.empty()) check.problems.push_back(problem);
    return check;
}
