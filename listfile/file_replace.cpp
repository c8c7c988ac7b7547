#include "listfile/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "listfile/whole_file_io.h"

namespace {

std::string Failure(const std::string& action, const std::string& path) {
    return action + " " + path + ": " + std::strerror(errno);
}

// The file a replacement writes: the path itself, or where its symbolic link leads.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

std::string FindTarget(const std::string& path, Target& target) {
    target.path = path;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == -1) return errno == ENOENT ? "" : Failure("Cannot look up", path);
    if (S_ISLNK(entry.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
            return errno == ENOENT ? "Cannot replace " + path + ": it is a link to a missing file"
                                   : Failure("Cannot follow the link", path);
        target.path = resolved;
    }
    if (stat(target.path.c_str(), &target.st) == -1) return Failure("Cannot look up", path);
    if (!S_ISREG(target.st.st_mode)) return "Cannot replace " + path + ": not a regular file";
    target.exists = true;
    return {};
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name of its own for every replacement: processes on several hosts may
// replace the same file, and no two of them may ever meet on a work file.
std::string WorkPathBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameAt) + "." + path.substr(nameAt) + ".XXXXXX";
}

// Where the file's directory may not be written, nothing can be renamed
// into it: the file is rewritten in place from a work file kept here.
std::string PrivateWorkPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return std::string(P_tmpdir) + "/." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
}

struct WorkFile {
    int fd = -1;
    std::string error;    // when fd < 0
    int errorNumber = 0;  // its errno
};

// A file of this process's own, created exclusively under a new name.
WorkFile CreateWorkFile(std::string& workPath) {
    WorkFile work;
    work.fd = mkostemp(workPath.data(), O_CLOEXEC);
    if (work.fd < 0) {
        work.errorNumber = errno;
        work.error = Failure("Cannot create", workPath);
    }
    return work;
}

// The mode a plain create would give; mkostemp makes the file private.
mode_t CreateMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// owned is false when the old owner cannot be given to the work file.
std::string TakeOwner(int fd, const struct stat& old, const std::string& workPath, bool& owned) {
    owned = false;
    struct stat mine {};
    if (fstat(fd, &mine) == -1) return Failure("Cannot look up", workPath);
    if ((mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) || fchown(fd, old.st_uid, old.st_gid) == 0) {
        owned = true;
        return {};
    }
    return errno == EPERM ? "" : Failure("Cannot set the owner of", workPath);
}

// Decides how the file is replaced (inPlace may be set already), readies the
// work file for a rename and flushes it, so that its complete contents are on
// disk before the file is touched.
// like names the owner and mode to give, null for a plain create's.
std::string SettleWorkFile(int fd, const Target& target, const struct stat* like, const std::string& workPath,
                           bool& inPlace) {
    inPlace = inPlace || (target.exists && target.st.st_nlink > 1);
    if (like != nullptr && !inPlace) {
        bool owned = false;
        const std::string error = TakeOwner(fd, *like, workPath, owned);
        if (!error.empty()) return error;
        inPlace = !owned && target.exists;
    }
    // After fchown, which may clear the set-id bits.
    const mode_t mode = like != nullptr ? like->st_mode & 07777 : CreateMode();
    if (!inPlace && fchmod(fd, mode) == -1) return Failure("Cannot set the mode of", workPath);
    if (fsync(fd) == -1) return Failure("Cannot flush", workPath);
    return {};
}

// The directory is opened before the rename, so that only its flush can fail after it.
std::string RenameOver(const std::string& workPath, const Target& target, const std::string& path) {
    const int directory = open(DirectoryOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return Failure("Cannot open the directory of", path);
    std::string error;
    if (rename(workPath.c_str(), target.path.c_str()) == -1)
        error = Failure("Cannot replace", path);
    else if (fsync(directory) == -1 && errno != EINVAL)  // EINVAL: a file system that cannot flush a directory
        error = Failure("Replaced, but cannot flush the directory of", path);
    (void)close(directory);  // opened for reading only: nothing to lose
    return error;
}

// Copies the flushed work file over the file. touched tells whether the file may have changed.
std::string CopyOver(int workFd, int fd, const std::string& path, const std::string& workPath, bool& touched) {
    touched = false;
    struct stat work {};
    if (fstat(workFd, &work) == -1) return Failure("Cannot look up", workPath);
    const off_t size = work.st_size;
    // Room first, so that a full disk stops the rewrite before the first byte changes.
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == -1 && errno != EOPNOTSUPP && errno != ENOSYS)
        return Failure("Cannot write", path);
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0; at < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), size - at));
        std::size_t got = 0;
        if (!ReadFully(workFd, buffer.data(), wanted, at, got)) return Failure("Cannot read", workPath);
        if (got == 0) return "Cannot read " + workPath + ": it ended early";
        touched = true;
        if (!WriteFully(fd, buffer.data(), got, at)) return Failure("Cannot write", path);
        at += static_cast<off_t>(got);
    }
    touched = true;
    if (ftruncate(fd, size) == -1) return Failure("Cannot cut to length", path);
    if (fsync(fd) == -1) return Failure("Cannot flush", path);
    return {};
}

std::string RewriteInPlace(int workFd, const Target& target, const std::string& path, const std::string& workPath,
                           int openFile, bool& keepWork) {
    int fd = openFile;
    if (fd < 0) {
        fd = open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Failure("Cannot write", path);
        struct stat now {};
        if (fstat(fd, &now) == -1 || now.st_dev != target.st.st_dev || now.st_ino != target.st.st_ino) {
            (void)close(fd);  // nothing written through it
            return "Cannot write " + path + ": it was replaced meanwhile";
        }
    }
    bool touched = false;
    std::string error = CopyOver(workFd, fd, path, workPath, touched);
    if (openFile < 0 && close(fd) == -1 && error.empty()) error = Failure("Cannot write", path);
    keepWork = touched && !error.empty();
    if (keepWork) error += "; its complete new contents are in " + workPath;
    return error;
}

}  // namespace

std::string ReplaceFile(const std::string& path, const FileFill& fill, const FileReplacement& how) {
    Target target;
    std::string error = FindTarget(path, target);
    if (!error.empty()) return error;
    std::string workPath = WorkPathBeside(target.path);
    WorkFile work = CreateWorkFile(workPath);
    bool inPlace = false;
    if (work.fd < 0 && target.exists && (work.errorNumber == EACCES || work.errorNumber == EPERM)) {
        workPath = PrivateWorkPath(target.path);
        work = CreateWorkFile(workPath);
        inPlace = true;
    }
    if (work.fd < 0) return work.error;
    const int fd = work.fd;

    bool keepWork = false;
    error = fill(fd, workPath);
    const struct stat* like = how.like != nullptr ? how.like : target.exists ? &target.st : nullptr;
    if (error.empty()) error = SettleWorkFile(fd, target, like, workPath, inPlace);
    if (error.empty() && inPlace) error = RewriteInPlace(fd, target, path, workPath, how.openFile, keepWork);
    // After an in-place rewrite the work file was flushed and copied: its close cannot lose anything.
    if (close(fd) == -1 && error.empty() && !inPlace) error = Failure("Cannot write", workPath);
    if (error.empty() && !inPlace) error = RenameOver(workPath, target, path);
    // Should the removal fail, the leftover stays hidden under its unique name.
    if (!keepWork && (inPlace || !error.empty())) (void)unlink(workPath.c_str());
    return error;
}

std::string ReplaceFileBytes(const std::string& path, std::string_view bytes) {
    return ReplaceFile(path, [&](int fd, const std::string&) {
        return WriteFully(fd, bytes.data(), bytes.size(), 0) ? std::string() : Failure("Cannot write", path);
    });
}
