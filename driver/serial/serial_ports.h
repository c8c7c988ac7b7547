#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "driver/serial/serial_gather.h"
#include "driver/serial/serial_line.h"
#include "driver/serial/serial_ring.h"

// The driver's result codes.
enum ComResult : int16_t {
    ComOk = 0,
    ComBadPort = -1,
    ComBadRate = -2,
    ComBadParity = -3,
    ComBadStopBits = -4,
    ComBadDataBits = -5,
    ComNotOpen = -7,
    ComNoRoom = -8,
    ComNoLine = -9,
    ComNeverOpened = -13,
    ComBadLine = -14,
    ComNoSlot = -26,
};

constexpr int PortCount = 16;
constexpr int SlotCount = 2;

// What identifies a port. The address and line mean nothing to Linux; they
// are kept because the door sets and reads them as on a PC.
struct PortEntry {
    uint16_t baseAddress;
    int16_t line;
    int16_t slot;  // -1: none claimed
};

// One claimed port, shared by the foreground and the service thread: the
// rings and the atomics are lock-free; the line itself is touched only under
// LockLines().
struct PortBlock {
    int16_t port = 0;
    uint16_t baseAddress = 0;
    int16_t line = 0;
    bool everOpened = false;
    std::string lineName;
    std::atomic<bool> open{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> ctsFlow{false};
    std::atomic<uint8_t> modemStatus{0};
    std::atomic<bool> hungUp{false};
    std::atomic<int> lineFailure{0};  // errno of a failure, not a hang-up, that ended the line's use
    // The foreground reads the line itself while it waits for a key; the
    // thread then watches it for a hang-up only.
    std::atomic<bool> foregroundWatching{false};
    // The receive ring was full: the line is left unread, its bytes held by
    // the kernel, until the foreground takes some and wakes the thread.
    std::atomic<bool> receiveStalled{false};
    std::atomic<int> sentCount{0};
    bool keyTaken = false;  // the foreground's last act on the line was to read a key
    std::atomic<int> writeCalls{0};  // write() calls since the open, for the line benchmark
    ByteRing receive;
    ByteRing transmit;
    WriteGather gather;  // lines whose writes gather (LineState::gathersWrites)
    LineState lineState;
    // The service thread's own bookkeeping, under LockLines().
    unsigned generation = 0;
    int64_t lastWriteNanos = 0;
    bool streaming = false;
    int64_t lastModemReadNanos = 0;
};

extern PortEntry PortTable[PortCount];
extern PortBlock PortBlocks[SlotCount];

// Finds the port's block, claiming a free slot for a port that has none:
// ComOk, ComBadPort, ComNoLine or ComNoSlot.
int16_t LookUpPort(int16_t port, PortBlock*& block);
// The line the next open of the port would use, named or its default.
std::string LineNameFor(int16_t port);
// The line the next open of a port uses ("" = its default), then forgotten.
std::string TakeNamedLine();
// Gives every open line's settings back; async-signal-safe.
void RestoreAllLines();
