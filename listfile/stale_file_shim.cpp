/*
 * Stands in front of six C library calls and makes them fail or answer from an old result as a
 * test directs. The stale_file_shim functions set up one shared Faults object, which the wrappers
 * consult before passing a call on to the real function found with dlsym. Faults on names affect
 * open and stat, while faults on files affect the calls that take a descriptor. They last until
 * Reset, apart from failing lookups, which also run out by count. The shared state has no lock.
 */
#include "listfile/stale_file_shim.h"

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <set>
#include <unistd.h>
#include <utility>

namespace {

// The initial values mean no fault: an empty cachedPath, an empty stale set and no failures left.
// Stale files are known by device and inode, so a new file renamed to the same path is not
// affected.
struct Faults {
    std::string cachedPath;
    struct stat cached {};
    std::set<std::pair<dev_t, ino_t>> stale;
    int staleError = ESTALE;
    std::string failingPath;
    int failuresLeft = 0;
    int failure = 0;
};

// Called before any static constructor may have run: built on first use.
Faults& Active() {
    static Faults faults;
    return faults;
}

template <typename Function>
Function Real(const char* name) {
    // RTLD_NEXT looks past this object for the next definition of the name; calling the function
    // by name would come back to the wrapper here.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using FstatFunction = int (*)(int, struct stat*);

bool IsStale(int fd) {
    static const auto realFstat = Real<FstatFunction>("fstat");
    if (Active().stale.empty()) return false;
    struct stat st {};
    // Asks the real fstat, since the wrapper would call IsStale again without end. If it fails,
    // the descriptor counts as not stale and the real call reports its own error.
    return realFstat(fd, &st) == 0 && Active().stale.count({st.st_dev, st.st_ino}) > 0;
}

bool LookupFails(const char* path) {
    Faults& faults = Active();
    // One counter serves open and stat together. After FailLookups(path, 3, ENOENT), the first
    // three of either kind fail and the fourth goes through.
    if (faults.failuresLeft == 0 || faults.failingPath != path) return false;
    --faults.failuresLeft;
    errno = faults.failure;
    return true;
}

int FailStale() {
    errno = Active().staleError;
    return -1;
}

}  // namespace

namespace stale_file_shim {

void CacheName(const std::string& path) {
    static const auto realStat = Real<int (*)(const char*, struct stat*)>("stat");
    // Uses the real stat, so that neither a pending lookup failure nor an earlier cached answer
    // gets into the snapshot. The path is set only on success, so a failed call starts no caching
    // of it.
    if (realStat(path.c_str(), &Active().cached) == 0) Active().cachedPath = path;
}

void GoStale(const struct stat& file, int error) {
    // Files add up over several calls, but the error is shared: the latest one applies to all of
    // them.
    Active().stale.insert({file.st_dev, file.st_ino});
    Active().staleError = error;
}

void FailLookups(const std::string& path, int times, int error) {
    Active().failingPath = path;
    Active().failuresLeft = times;
    Active().failure = error;
}

void Reset() { Active() = Faults{}; }

}  // namespace stale_file_shim

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto realOpen = Real<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // The caller passes a mode only with these flags, and reading an absent argument is undefined.
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; otherwise a plain
    // directory open would match.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned int));
        va_end(args);
    }
    if (LookupFails(path)) return -1;
    return realOpen(path, flags, mode);
}

int stat(const char* path, struct stat* st) {
    static const auto realStat = Real<int (*)(const char*, struct stat*)>("stat");
    if (LookupFails(path)) return -1;
    // Paths are compared as text, so another spelling of the same file gets the real answer.
    // Lookup failures come first and win over the cached result.
    if (!Active().cachedPath.empty() && Active().cachedPath == path) {
        *st = Active().cached;
        return 0;
    }
    return realStat(path, st);
}

int fstat(int fd, struct stat* st) {
    static const auto realFstat = Real<FstatFunction>("fstat");
    // A stale file can still be opened, as open does not ask IsStale; the error shows at the first
    // of these calls on the new descriptor.
    return IsStale(fd) ? FailStale() : realFstat(fd, st);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto realPread = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return IsStale(fd) ? FailStale() : realPread(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    static const auto realPwrite = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return IsStale(fd) ? FailStale() : realPwrite(fd, buffer, size, offset);
}

// Every command the library gives takes a pointer or an int: both travel
// as one word.
int fcntl(int fd, int command, ...) {
    static const auto realFcntl = Real<int (*)(int, int, ...)>("fcntl");
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    return IsStale(fd) ? FailStale() : realFcntl(fd, command, argument);
}

}  // extern "C"
