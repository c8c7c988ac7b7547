#include "kit/session/drop_file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Fills the temporary file and gives it the old file's mode and owner.
std::string FillTemporary(int fd, const struct stat& old, std::string_view bytes) {
    if (!WriteAll(fd, bytes)) return Failure("write");
    if (fchmod(fd, old.st_mode & 07777) != 0) return Failure("chmod");
    // Only a privileged door can give the file back to the board's user; when
    // that is refused the file keeps the door's owner and is still readable
    // by the board, since its mode is kept.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0 &&
        errno != EPERM)
        return Failure("chown");
    if (fsync(fd) != 0) return Failure("fsync");
    return {};
}

}  // namespace

std::string ReplaceFileContents(const std::string& path, std::string_view bytes) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return Failure("realpath");
    const std::string target = resolved;
    struct stat old {};
    if (stat(target.c_str(), &old) != 0) return Failure("stat");

    const auto slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failure("mkstemp");
    std::string failure = FillTemporary(fd, old, bytes);
    if (close(fd) != 0 && failure.empty()) failure = Failure("close");
    if (failure.empty() && rename(temporary.c_str(), target.c_str()) != 0) failure = Failure("rename");
    if (!failure.empty() && unlink(temporary.c_str()) != 0) failure += ", " + Failure("unlink") + " " + temporary;
    return failure;
}
