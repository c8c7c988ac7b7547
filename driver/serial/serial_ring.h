#pragma once
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/serial/serial_driver.h"

// A byte ring shared by one producer and one consumer thread. Each side owns
// its own position; the count is the only word both change, and a byte is
// stored before the count that makes it visible is raised. The count is
// sequentially consistent: the service thread's going to sleep relies on it.
class ByteRing {
public:
    int Count() const { return count_.load(); }
    int Free() const { return RingSize - Count(); }

    // Only while neither side is using the ring.
    void Reset() {
        head_ = 0;
        tail_ = 0;
        count_.store(0, std::memory_order_release);
    }

    // Producer: the whole text or nothing.
    bool Put(std::string_view text) {
        const int length = static_cast<int>(text.size());
        if (length > Free()) return false;
        const int first = std::min(length, RingSize - head_);
        std::memcpy(bytes_ + head_, text.data(), first);
        if (length > first) std::memcpy(bytes_, text.data() + first, length - first);
        head_ = Wrapped(head_ + length);
        count_.fetch_add(length);
        return true;
    }

    // Producer: the free space as up to two pieces, then Commit what was filled.
    int FreeSpace(iovec pieces[2]) {
        const int free = Free();
        const int first = std::min(free, RingSize - head_);
        pieces[0] = {bytes_ + head_, static_cast<size_t>(first)};
        pieces[1] = {bytes_, static_cast<size_t>(free - first)};
        return free;
    }
    void Commit(int filled) {
        head_ = Wrapped(head_ + filled);
        count_.fetch_add(filled);
    }

    // Consumer: up to maxCount bytes, oldest first.
    std::string Take(int maxCount) {
        const int length = std::max(std::min(maxCount, Count()), 0);
        std::string text(static_cast<size_t>(length), '\0');
        const int first = std::min(length, RingSize - tail_);
        std::memcpy(text.data(), bytes_ + tail_, first);
        std::memcpy(text.data() + first, bytes_, length - first);
        Consume(length);
        return text;
    }

    // Consumer: the waiting bytes as up to two pieces, then Consume what was used.
    int Waiting(iovec pieces[2]) const {
        const int waiting = Count();
        const int first = std::min(waiting, RingSize - tail_);
        pieces[0] = {const_cast<char*>(bytes_) + tail_, static_cast<size_t>(first)};
        pieces[1] = {const_cast<char*>(bytes_), static_cast<size_t>(waiting - first)};
        return waiting;
    }
    void Consume(int used) {
        if (used <= 0) return;
        tail_ = Wrapped(tail_ + used);
        count_.fetch_sub(used);
    }

private:
    // A position moved on past the end comes round to the start; positions
    // never go below 0, and the size is a power of two.
    static_assert((RingSize & (RingSize - 1)) == 0);
    static int Wrapped(int position) { return position & (RingSize - 1); }

    char bytes_[RingSize];  // a byte is read only once written; untouched until then
    int head_ = 0;  // producer's write position
    int tail_ = 0;  // consumer's read position
    std::atomic<int> count_{0};
};
