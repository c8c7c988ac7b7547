#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/console/key_decoder.h"
#include "driver/console/screen_image.h"
#include "driver/console/screen_painter.h"
#include "driver/watch/watch_protocol.h"

// One connection to the node's watch socket, as the watch server keeps it:
// what it said, what is queued for it, and its own painter, which knows what
// its terminal shows. Nothing here waits: what the socket does not take now
// stays queued, and a connection that is gone is marked broken.
struct Watcher {
    int fd = -1;
    WatchFrameReader reader{WatchMaxRequestPayload};
    bool greeted = false;
    bool attached = false;
    bool ending = false;     // closed once its outgoing bytes are gone (or at once when broken)
    bool broken = false;
    bool inShell = false;    // runs the sysop's shell for the node
    uint64_t order = 0;
    double connected = 0;  // when it was taken, for the greeting's deadline
    double lastRefusalNotice = -1e9;
    ScreenPainter painter;
    KeyDecoder decoder;
    std::string outgoing;
    size_t sent = 0;

    bool Pending() const { return sent < outgoing.size(); }
};

// Queues a message and sends what the socket takes now.
void Queue(Watcher& watcher, WatchKind kind, std::string_view payload);
// A message that holds one text.
void QueueText(Watcher& watcher, WatchKind kind, std::string_view text);
// The reason the watching ends; the connection closes once it is sent.
void EndWatcher(Watcher& watcher, std::string_view reason);
// Writes what the socket takes now.
void Flush(Watcher& watcher);
// A frame for a watcher that has taken everything it was sent; one that has
// not yet is skipped, and the next frame it gets brings it up to date.
void Paint(Watcher& watcher, const ScreenImage& image);
