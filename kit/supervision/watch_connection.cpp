/*
 * Carries whole watch frames over a Unix stream socket. Open connects, Send frames a payload and
 * writes it, and Receive alternates between the frames reader_ already holds and fresh bytes from
 * the socket. Open must succeed before Send or Receive is used, as both work on fd_.
 */
#include "kit/supervision/watch_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/system/steady_time.h"
#include "driver/system/whole_rounding.h"
#include "listfile/whole_file_io.h"

WatchConnection::~WatchConnection() {
    if (fd_ >= 0) close(fd_);
}

bool WatchConnection::Open(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, because the copy below includes the
    // terminating zero.
    if (socketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // close may change errno, and callers report the reason connect failed.
    const int error = errno;
    close(fd_);
    // Keeps the destructor from closing the same descriptor number a second time.
    fd_ = -1;
    errno = error;
    return false;
}

bool WatchConnection::Send(WatchKind kind, std::string_view payload) {
    std::string frame;
    AppendWatchFrame(frame, kind, payload);
    return WriteAll(fd_, frame);
}

WatchConnection::Got WatchConnection::NextHeld(WatchMessage& message) {
    switch (reader_.Next(message)) {
        case WatchFrameReader::Result::Message: return Got::Message;
        case WatchFrameReader::Result::Malformed: return Got::Malformed;
        case WatchFrameReader::Result::Incomplete: return Got::Nothing;
    }
    return Got::Malformed;
}

WatchConnection::Got WatchConnection::Receive(WatchMessage& message, double seconds) {
    const double deadline = SteadySeconds() + seconds;
    for (;;) {
        // One recv can bring several frames, and poll knows nothing of those already read, so held
        // frames go first.
        const Got held = NextHeld(message);
        if (held != Got::Nothing) return held;
        // Taken from the fixed deadline each round, so signals and partial frames do not lengthen
        // the wait.
        const double left = deadline - SteadySeconds();
        pollfd in{fd_, POLLIN, 0};
        const int ready = poll(&in, 1, WaitMilliseconds(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Got::Closed;
        if (ready == 0) return Got::Nothing;
        char buffer[16384];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Got::Closed;
        reader_.Feed(std::string_view(buffer, static_cast<size_t>(got)));
    }
}
