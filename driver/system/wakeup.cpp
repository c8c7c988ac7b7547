#include "driver/system/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {
int MakeWakeupFd() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
}  // namespace

int WakeupFd() {
    static const int fd = MakeWakeupFd();
    return fd;
}

void SignalWakeup() {
    const int fd = WakeupFd();
    if (fd < 0) return;
    const uint64_t one = 1;
    // A full counter already means "pending"; nothing else can go wrong here.
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

void DrainWakeup() {
    const int fd = WakeupFd();
    if (fd < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
}
