/*
 * A message is framed onto the end of the connection's outgoing string, and Flush sends from
 * there, with sent marking how far the socket has got. Bytes it does not take wait for a later
 * Flush.
 */
#include "driver/watch/watcher.h"

#include <sys/socket.h>

#include <cerrno>

void Flush(Watcher& watcher) {
    while (watcher.Pending()) {
        const ssize_t written = send(watcher.fd, watcher.outgoing.data() + watcher.sent,
                                     watcher.outgoing.size() - watcher.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            // A partial send only moves sent: 60 of 100 bytes leave 40 for the next pass.
            watcher.sent += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A zero return or any other error ends the sending; the unsent bytes stay in outgoing.
        watcher.broken = true;
        return;
    }
    watcher.outgoing.clear();
    watcher.sent = 0;
}

void Queue(Watcher& watcher, WatchKind kind, std::string_view payload) {
    if (kind == WatchKind::Frame) AppendWatchFrames(watcher.outgoing, kind, payload);
    else AppendWatchFrame(watcher.outgoing, kind, payload);
    Flush(watcher);
}

void QueueText(Watcher& watcher, WatchKind kind, std::string_view text) {
    std::string payload;
    AppendWatchText(payload, text);
    Queue(watcher, kind, payload);
}

void EndWatcher(Watcher& watcher, std::string_view reason) {
    QueueText(watcher, WatchKind::End, reason);
    // From here on Paint adds no frame behind the End message.
    watcher.ending = true;
}

void Paint(Watcher& watcher, const ScreenImage& image) {
    if (!watcher.attached || watcher.ending || watcher.Pending()) return;
    std::string frame;
    watcher.painter.Paint(image, frame);
    if (!frame.empty()) Queue(watcher, WatchKind::Frame, frame);
}
