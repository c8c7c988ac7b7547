#pragma once
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "driver/serial/serial_ring.h"

// Output taken from the transmit ring for a line on which one large write
// costs far less than many small ones: a socket, where every write wakes the
// caller's side. The bytes have left the ring, as bytes a UART has taken into
// its FIFO have, and go out together. Used under LockLines() only; the count
// may be read without it.
constexpr int GatherCapacity = 16 * 1024;
// A gathering line is written once this much has gathered, or when the
// driver's gathering time runs out, the door waits for a key, or the line is
// suspended or closed.
constexpr int GatherWriteBytes = GatherCapacity - RingSize;

class WriteGather {
public:
    int Count() const { return count_.load(); }
    void Reset() {
        start_ = 0;
        count_.store(0);
    }
    // Moves what the ring holds, as far as there is room; returns how much.
    int TakeFrom(ByteRing& ring) {
        if (start_ > 0) {
            std::memmove(bytes_, bytes_ + start_, static_cast<size_t>(Count()));
            start_ = 0;
        }
        iovec pieces[2];
        const int moved = std::min(ring.Waiting(pieces), GatherCapacity - Count());
        int copied = 0;
        for (const iovec& piece : pieces) {
            const int length = std::min(static_cast<int>(piece.iov_len), moved - copied);
            std::memcpy(bytes_ + Count() + copied, piece.iov_base, static_cast<size_t>(length));
            copied += length;
        }
        ring.Consume(moved);
        count_.fetch_add(moved);
        return moved;
    }
    iovec Waiting() { return {bytes_ + start_, static_cast<size_t>(Count())}; }
    void Consume(int used) {
        start_ += used;
        if (count_.fetch_sub(used) == used) start_ = 0;
    }

private:
    char bytes_[GatherCapacity];  // untouched until a line gathers
    int start_ = 0;
    std::atomic<int> count_{0};
};
