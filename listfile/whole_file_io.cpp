/*
 * Turns POSIX calls that may move fewer bytes than asked into whole transfers. The positioned pair
 * counts what has moved and adds it to both the buffer and the file offset, using pread and pwrite
 * so the descriptor's own position stays put. Stream output shrinks a view until nothing is left.
 * Reading a whole file splits in two: the outer function owns the descriptor and errno, the inner
 * one checks and fills.
 */
#include "listfile/whole_file_io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset, std::size_t& got) {
    got = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (got < size) {
        const ssize_t n = pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // End of file still returns true, so a caller needing all size bytes must compare got with
        // size.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

ssize_t WriteSome(int fd, std::string_view bytes) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Only send can suppress SIGPIPE per call; ENOTSOCK means a file, pipe or terminal, which
    // needs plain write.
    if (sent >= 0 || errno != ENOTSOCK) return sent;
    return write(fd, bytes.data(), bytes.size());
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = WriteSome(fd, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A zero return is no error to the system, so errno would otherwise be stale.
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace {

WholeFileRead ReadOpenFile(int fd, std::size_t limit, std::string& bytes) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return WholeFileRead::CannotRead;
    if (!S_ISREG(info.st_mode)) return WholeFileRead::NotRegular;
    if (static_cast<std::size_t>(info.st_size) > limit) return WholeFileRead::TooLarge;
    // Room for the file and one byte more, which tells a file that has grown
    // since; the room grows with it up to one byte past the limit.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return WholeFileRead::CannotRead;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled < bytes.size()) continue;
        // A full buffer of limit + 1 bytes already proves the file too large. With limit 10 and a
        // 3-byte file that keeps growing, the sizes run 4, 8, 11, then stop.
        if (bytes.size() > limit) break;
        bytes.resize(std::min(2 * bytes.size(), limit + 1));
    }
    bytes.resize(filled);
    return filled > limit ? WholeFileRead::TooLarge : WholeFileRead::Read;
}

}  // namespace

WholeFileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return WholeFileRead::CannotOpen;
    WholeFileRead result = ReadOpenFile(fd, limit, bytes);
    // close may overwrite errno, so the read's value is kept and put back unless close itself is
    // the failure reported.
    const int readErrno = errno;
    if (close(fd) != 0 && result == WholeFileRead::Read) result = WholeFileRead::CannotRead;
    else errno = readErrno;
    if (result != WholeFileRead::Read) bytes.clear();
    return result;
}
