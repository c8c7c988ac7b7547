/*
 * Sends painted frames to a non-blocking descriptor. Paint first writes what held_ still keeps and
 * makes a new frame only once that is empty; whatever write refuses stays in held_ for the next
 * call.
 */
#include "driver/console/screen_sink.h"

#include <unistd.h>

#include <cerrno>

bool ScreenSink::WriteHeld() {
    size_t taken = 0;
    while (taken < held_.size()) {
        const ssize_t written = write(fd_, held_.data() + taken, held_.size() - taken);
        if (written > 0) {
            taken += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        held_.clear();
        return false;
    }
    held_.erase(0, taken);
    counts_.bytesSent += taken;
    return true;
}

bool ScreenSink::Paint(const ScreenImage& image) {
    if (!WriteHeld()) return false;
    if (Behind()) return true;  // this frame is skipped
    frame_.clear();
    const int changed = painter_.Paint(image, frame_);
    if (frame_.empty()) return true;
    counts_.cellsChanged += static_cast<uint64_t>(changed);
    ++counts_.frames;
    // held_ is empty here, so the swap queues the frame without copying it.
    held_.swap(frame_);
    return WriteHeld();
}

bool ScreenSink::Send(std::string_view bytes) {
    held_.append(bytes);
    return WriteHeld();
}

void ScreenSink::Drop() {
    held_.clear();
    // The painter counts the dropped bytes as shown, so its next frame must redraw every cell.
    painter_.Invalidate();
}
