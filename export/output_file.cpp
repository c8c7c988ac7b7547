/*
 * Replaces a file by writing a temporary one beside it and renaming that over the name.
 */
#include "export/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemError(const std::string& action, const std::string& name) {
    return action + " " + name + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal came before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part, so the next one starts after it.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a plain create would give: mkstemp makes the file private.
mode_t CreateMode() {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string WriteFileReplacing(const std::string& name, const std::string& bytes) {
    // The same directory means the same file system, which rename needs.
    std::string temporary = name + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return SystemError("Cannot create", temporary);
    std::string error;
    if (fchmod(fd, CreateMode()) == -1) error = SystemError("Cannot set the mode of", temporary);
    if (error.empty() && !WriteAll(fd, bytes)) error = SystemError("Cannot write", name);
    // Some write errors are reported only at close, so the rename waits for it.
    if (close(fd) == -1 && error.empty()) error = SystemError("Cannot write", name);
    if (error.empty() && rename(temporary.c_str(), name.c_str()) == -1) error = SystemError("Cannot replace", name);
    if (!error.empty()) (void)unlink(temporary.c_str());  // the error already says what went wrong
    return error;
}
