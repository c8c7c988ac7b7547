/*
 * Plays the caller's side of a line: it opens a socket pair or a pseudo-terminal, keeps one end
 * and leaves the other for the program. The thread of screen_ reads what the program sends, while
 * typed text is written to the same descriptor. The socket's child end stays open here until
 * ReleaseChildEnd(), which must not come before the program is forked.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/harness/terminal_harness.h"

CallerLine::CallerLine(Kind kind) : kind_(kind) {
    if (kind == Kind::Socket) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "socketpair: " << std::strerror(errno);
            return;
        }
        ourFd_ = ends[0];
        childFd_ = ends[1];
        // Kept apart from childFd_, which ReleaseChildEnd() sets to -1: with ends[1] at 9,
        // LineOption() goes on giving LINE=FD:9.
        childFdNumber_ = ends[1];
    } else {
        ourFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ourFd_ < 0 || grantpt(ourFd_) != 0 || unlockpt(ourFd_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        slavePath_ = ptsname(ourFd_);
        slaveFd_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (slaveFd_ >= 0 && tcgetattr(slaveFd_, &raw) == 0) {
            cfmakeraw(&raw);  // no echo before the program takes the line
            tcsetattr(slaveFd_, TCSANOW, &raw);
        }
    }
    screen_.Attach(ourFd_);
}

CallerLine::~CallerLine() {
    Close();
    ReleaseChildEnd();
}

std::string CallerLine::LineOption() const {
    if (kind_ == Kind::Socket) return "LINE=FD:" + std::to_string(childFdNumber_);
    return "LINE=" + slavePath_;
}

void CallerLine::Type(std::string_view text) {
    // After Close() ourFd_ is -1, and text is dropped without a failure.
    while (!text.empty() && ourFd_ >= 0) {
        const ssize_t written = write(ourFd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ADD_FAILURE() << "could not type into the caller's line: " << std::strerror(errno);
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

void CallerLine::Press(Key key) { Type(KeySequence(key)); }

void CallerLine::Close() {
    // The reader has to stop before the descriptor closes, or it could go on reading a number that
    // has been reused.
    screen_.Detach();
    if (ourFd_ >= 0) close(ourFd_);
    if (slaveFd_ >= 0) close(slaveFd_);
    ourFd_ = slaveFd_ = -1;
}

void CallerLine::ReleaseChildEnd() {
    if (childFd_ >= 0) close(childFd_);
    childFd_ = -1;
}
