#include "driver/serial/serial_service.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "driver/serial/serial_modem.h"
#include "driver/system/wakeup.h"

namespace {

// Devices with modem lines are read this often (the door relies on a carrier
// bit at most about 110 ms old).
constexpr int64_t ModemReadNanos = 50'000'000;
// While the door streams output, the thread lets it gather up to this long,
// or up to GatherBytes (as much as the foreground writes itself), so that
// single characters become large writes. A write after a quiet spell (an
// echo) goes out at once.
constexpr int64_t GatherNanos = 1'000'000;
constexpr int GatherBytes = ForegroundWriteBytes;

pthread_mutex_t linesLock = PTHREAD_MUTEX_INITIALIZER;
int kickFd = -1;
int roomFd = -1;
std::atomic<bool> serviceSleeping{false};
std::atomic<bool> roomWanted{false};

int64_t NowNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Signal(int fd) {
    const uint64_t one = 1;
    // A full counter already means "pending".
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

void Drain(int fd) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
}

void WakeRoomWaiter() {
    if (roomWanted.load()) Signal(roomFd);
}

bool Serviceable(const PortBlock& block) {
    return block.open.load() && !block.suspended.load() && !block.hungUp.load();
}

// A suspended line is neither read nor written, but its hang-up is still
// seen: a caller who leaves while the sysop is in the shell ends the call.
bool WatchedForHangUpOnly(const PortBlock& block) {
    return block.open.load() && block.suspended.load() && !block.hungUp.load();
}

void HangUp(PortBlock& block) {
    if (block.hungUp.exchange(true)) return;
    block.modemStatus.store(HungUpStatus(block.modemStatus.load()));
    SignalWakeup();
    Signal(roomFd);
}

// Every failure but "not now" ends the line's use: a line that cannot be read
// or written (EBADF, EINVAL) is as gone as one hung up.
bool IsHangUpError(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

// The line is gone; a failure that is no hang-up is kept, to be told.
void LineFailed(PortBlock& block, int error) {
    if (error != EIO && error != EPIPE && error != ECONNRESET && error != ENXIO) block.lineFailure.store(error);
    HangUp(block);
}

// Moves what the line brought into the ring; true when bytes came. With
// the ring full the line is left alone: the kernel holds what it brings
// (flow control, not loss) until the foreground has taken some.
bool Receive(PortBlock& block, bool lineHungUp) {
    bool arrived = false;
    for (;;) {
        iovec pieces[2];
        const int room = block.receive.FreeSpace(pieces);
        if (room == 0) {
            // The caller is gone: what is left unread no longer matters.
            if (lineHungUp) {
                HangUp(block);
                return arrived;
            }
            block.receiveStalled.store(true);
            // Room made before the flag could be seen is found here.
            if (block.receive.Free() == 0 || !block.receiveStalled.exchange(false)) return arrived;
            continue;
        }
        const ssize_t got = readv(block.lineState.readFd, pieces, pieces[1].iov_len > 0 ? 2 : 1);
        if (got > 0) {
            block.receive.Commit(static_cast<int>(got));
            arrived = true;
            // Less than there was room for: the line had no more just now,
            // and it will say so if more comes.
            if (got < room && !lineHungUp) return arrived;
            continue;
        }
        if (got < 0 && IsHangUpError(errno)) LineFailed(block, errno);
        else if (got == 0 || lineHungUp) HangUp(block);
        return arrived;
    }
}

// CTS holds the line's output.
bool Held(const PortBlock& block) { return OutputHeld(block.ctsFlow.load(), block.modemStatus.load()); }

// The line is served and may be written now.
bool Writable(const PortBlock& block) { return Serviceable(block) && !Held(block); }

// One write of what has gathered and what the ring holds, in that order;
// false when nothing went out (the line is full or gone).
bool WriteOnce(PortBlock& block, int64_t now) {
    iovec pieces[3];
    int count = 0;
    if (block.gather.Count() > 0) pieces[count++] = block.gather.Waiting();
    iovec ring[2];
    if (block.transmit.Waiting(ring) > 0)
        for (const iovec& piece : ring)
            if (piece.iov_len > 0) pieces[count++] = piece;
    if (count == 0) return false;
    const ssize_t sent = writev(block.lineState.writeFd, pieces, count);
    block.writeCalls.fetch_add(1);
    if (sent <= 0) {
        if (sent < 0 && IsHangUpError(errno)) LineFailed(block, errno);
        return false;
    }
    const int fromGather = std::min(static_cast<int>(sent), block.gather.Count());
    block.gather.Consume(fromGather);
    const int fromRing = static_cast<int>(sent) - fromGather;
    block.transmit.Consume(fromRing);
    block.sentCount.fetch_add(fromRing);
    block.lastWriteNanos = now;
    if (fromRing > 0) WakeRoomWaiter();
    return true;
}

void Send(PortBlock& block, int64_t now) {
    while (OutputWaiting(block) > 0 && !Held(block)) {
        if (!WriteOnce(block, now)) return;
        block.streaming = OutputWaiting(block) > 0;
        if (block.streaming) return;  // let more gather first
    }
}

// A gathering line takes the ring's bytes into its gathering; they go out
// once enough has gathered, or when nothing more comes for the gathering time.
void Gather(PortBlock& block, int64_t now) {
    const int moved = block.gather.TakeFrom(block.transmit);
    block.sentCount.fetch_add(moved);
    block.lastWriteNanos = now;
    if (moved > 0) WakeRoomWaiter();
    if (block.gather.Count() >= GatherWriteBytes || block.transmit.Count() > 0) WriteOnce(block, now);
}

void ReadModemLines(PortBlock& block, int64_t now) {
    if (!block.lineState.hasModemLines || now - block.lastModemReadNanos < ModemReadNanos) return;
    block.lastModemReadNanos = now;
    int bits = 0;
    if (ioctl(block.lineState.readFd, TIOCMGET, &bits) != 0) {
        if (IsHangUpError(errno)) LineFailed(block, errno);
        return;
    }
    const uint8_t before = block.modemStatus.load();
    const uint8_t after = NextModemStatus(before, LinesFromDevice(bits));
    block.modemStatus.store(after);
    if ((before & DcdBit) && !(after & DcdBit)) {
        SignalWakeup();
        Signal(roomFd);
    }
}

// Whether the thread should write now, or how long output may still gather.
// pendingSeen tells whether it found output waiting, from the same look.
bool WriteWanted(const PortBlock& block, int64_t now, int64_t& waitNanos, bool* pendingSeen = nullptr) {
    const int pending = OutputWaiting(block);
    if (pendingSeen && pending > 0) *pendingSeen = true;
    if (pending == 0 || Held(block)) return false;
    // A line's own gathering waits for its time: the foreground writes it once full.
    if (!block.streaming || block.transmit.Count() >= GatherBytes) return true;
    const int64_t left = block.lastWriteNanos + GatherNanos - now;
    if (left <= 0) return true;
    if (left < waitNanos) waitNanos = left;
    return false;
}

struct Watch {
    PortBlock* block;
    unsigned generation;
    bool forRead;
};

constexpr int MaxWatches = 1 + 2 * SlotCount;

// Builds the poll set; returns the poll timeout in milliseconds (-1: none).
// pendingSeen: output was waiting when the set was built, so the set itself
// brings the thread back for it (POLLOUT, the gathering time or the modem read).
int BuildPollSet(pollfd* fds, Watch* watches, int& count, bool& pendingSeen) {
    const int64_t now = NowNanos();
    int64_t waitNanos = INT64_MAX;
    count = 0;
    fds[count] = {kickFd, POLLIN, 0};
    watches[count++] = {nullptr, 0, false};
    for (PortBlock& block : PortBlocks) {
        if (!Serviceable(block) && !WatchedForHangUpOnly(block)) continue;
        if (block.lineState.hasModemLines) waitNanos = std::min(waitNanos, ModemReadNanos);
        if (WatchedForHangUpOnly(block)) {
            fds[count] = {block.lineState.readFd, POLLRDHUP, 0};
            watches[count++] = {&block, block.generation, true};
            continue;
        }
        // A line the foreground watches is left to it; once it stops, the
        // thread reads the line again from its next look on (the door's next
        // output wakes it, and the door's next wait reads the line itself).
        const bool watched = block.foregroundWatching.load();
        const bool write = WriteWanted(block, now, waitNanos, &pendingSeen);
        const int readFd = block.lineState.readFd;
        const int writeFd = block.lineState.writeFd;
        // A hang-up is reported whatever is asked for, except a socket's end
        // of input, which POLLRDHUP asks for.
        // A line whose ring is full is watched for its hang-up only.
        const short input = block.receiveStalled.load() ? 0 : watched ? POLLRDHUP : POLLIN;
        fds[count] = {readFd, static_cast<short>(input | (write && writeFd == readFd ? POLLOUT : 0)), 0};
        watches[count++] = {&block, block.generation, true};
        if (write && writeFd != readFd) {
            fds[count] = {writeFd, POLLOUT, 0};
            watches[count++] = {&block, block.generation, false};
        }
    }
    if (waitNanos == INT64_MAX) return -1;
    return static_cast<int>((waitNanos + 999'999) / 1'000'000);
}

// Returns whether bytes arrived.
bool ServiceEvents(const pollfd* fds, const Watch* watches, int count) {
    const int64_t now = NowNanos();
    bool arrived = false;
    for (int i = 1; i < count; ++i) {
        PortBlock& block = *watches[i].block;
        const short events = fds[i].revents;
        if (watches[i].generation != block.generation) continue;
        if (WatchedForHangUpOnly(block)) {
            if (events & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) HangUp(block);
            continue;
        }
        if (!Serviceable(block)) continue;
        const bool lineHungUp = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        // Bytes on a line the foreground watches are the foreground's to take.
        const bool input = (events & POLLIN) && !block.foregroundWatching.load();
        if (watches[i].forRead && (input || (events & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP))))
            arrived |= Receive(block, lineHungUp);
        if (!watches[i].forRead && lineHungUp) HangUp(block);
        if (Serviceable(block) && (events & POLLOUT)) Send(block, now);
    }
    for (PortBlock& block : PortBlocks) {
        if (WatchedForHangUpOnly(block)) ReadModemLines(block, now);
        if (!Serviceable(block)) continue;
        ReadModemLines(block, now);
        int64_t unused = INT64_MAX;
        // Output whose gathering time is over goes out without another poll.
        if (block.streaming && WriteWanted(block, now, unused)) Send(block, now);
    }
    return arrived;
}

bool AnyOutputPending() {
    for (const PortBlock& block : PortBlocks)
        if (Serviceable(block) && OutputWaiting(block) > 0) return true;
    return false;
}

void* ServiceLoop(void*) {
    pollfd fds[MaxWatches];
    Watch watches[MaxWatches];
    for (;;) {
        pthread_mutex_lock(&linesLock);
        int count = 0;
        bool pendingSeen = false;
        int timeout = BuildPollSet(fds, watches, count, pendingSeen);
        // With output pending when the set was built, the set brings the
        // thread back. Without, whoever queues output from the moment the
        // thread says it sleeps wakes it; output queued since the set was
        // built is caught by the look that follows.
        const bool sleeping = !pendingSeen;
        pthread_mutex_unlock(&linesLock);
        if (sleeping) {
            serviceSleeping.store(true);
            if (AnyOutputPending()) timeout = 0;
        }
        const int ready = poll(fds, static_cast<nfds_t>(count), timeout);
        serviceSleeping.store(false);
        if (ready < 0) continue;  // EINTR; nothing else can fail with a valid set
        if (fds[0].revents & POLLIN) Drain(kickFd);
        pthread_mutex_lock(&linesLock);
        const bool arrived = ServiceEvents(fds, watches, count);
        pthread_mutex_unlock(&linesLock);
        // Out of the lock: the foreground woken may want it at once.
        if (arrived) SignalWakeup();
    }
    return nullptr;
}

}  // namespace

bool StartService() {
    static bool started = false;
    if (started) return true;
    kickFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    roomFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (kickFd < 0 || roomFd < 0) return false;
    // Signals are the main thread's business (program_end).
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const int failed = pthread_create(&thread, &attributes, ServiceLoop, nullptr);
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    started = failed == 0;
    return started;
}

void LockLines() { pthread_mutex_lock(&linesLock); }
void UnlockLines() { pthread_mutex_unlock(&linesLock); }

void NoteOutputQueued() {
    if (serviceSleeping.load() && serviceSleeping.exchange(false)) Signal(kickFd);
}

void WakeService() {
    if (kickFd >= 0) Signal(kickFd);
}

void FlushWithoutWaiting(PortBlock& block) {
    if (Writable(block)) WriteOnce(block, NowNanos());
}

int FlushFromForeground(PortBlock& block, bool gathering) {
    // Gathered output need not wait for the thread's turn: it holds the
    // lock only for a moment, and writes gathered output at its next look.
    if (!gathering) pthread_mutex_lock(&linesLock);
    else if (pthread_mutex_trylock(&linesLock) != 0) return block.transmit.Count();
    if (gathering && block.lineState.gathersWrites && Writable(block))
        Gather(block, NowNanos());
    else
        FlushWithoutWaiting(block);
    if (gathering) block.streaming = true;
    const int left = block.transmit.Count();
    pthread_mutex_unlock(&linesLock);
    // The thread writes what gathered when its time is up.
    if (block.gather.Count() > 0) NoteOutputQueued();
    return left;
}

int OutputWaiting(const PortBlock& block) { return block.transmit.Count() + block.gather.Count(); }

bool ReceiveFromForeground(PortBlock& block, bool lineHungUp) {
    pthread_mutex_lock(&linesLock);
    const bool arrived = Serviceable(block) && Receive(block, lineHungUp);
    pthread_mutex_unlock(&linesLock);
    return arrived;
}

bool LineServiceable(const PortBlock& block) { return Serviceable(block); }

void WaitForTransmitRoom(PortBlock& block, int length, int maxMilliseconds) {
    if (roomFd < 0) return;
    // The line is watched as well as the thread's word of room: once the
    // line takes more, the foreground writes to it itself, rather than wait
    // for the thread to write and then wake it while the line runs dry.
    const bool watchLine = Writable(block);
    pollfd fds[2] = {{roomFd, POLLIN, 0}, {block.lineState.writeFd, POLLOUT, 0}};
    roomWanted.store(true);
    // Room made by a write that came before the wish could be seen is found here.
    const int ready = block.transmit.Free() < length ? poll(fds, watchLine ? 2 : 1, maxMilliseconds) : 0;
    roomWanted.store(false);
    if (ready <= 0) return;
    if (fds[0].revents & POLLIN) Drain(roomFd);
    // A line gone shows as such when written to.
    if (watchLine && fds[1].revents != 0) {
        pthread_mutex_lock(&linesLock);
        FlushWithoutWaiting(block);
        pthread_mutex_unlock(&linesLock);
    }
}
