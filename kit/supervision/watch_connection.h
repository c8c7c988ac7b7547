#pragma once
#include <string>
#include <string_view>

#include "driver/watch/watch_protocol.h"

// The watching terminal's end of a node's socket: whole frames out, frames
// in as they come. The node's messages are checked as strictly as the node
// checks the watcher's.
class WatchConnection {
public:
    WatchConnection() = default;
    ~WatchConnection();
    WatchConnection(const WatchConnection&) = delete;
    WatchConnection& operator=(const WatchConnection&) = delete;

    // False with errno set when the node's socket takes no connection.
    bool Open(const std::string& socketPath);
    int Fd() const { return fd_; }

    // Writes the whole frame, waiting for the node to take it.
    bool Send(WatchKind kind, std::string_view payload = {});

    enum class Got { Message, Nothing, Closed, Malformed };
    // The next message: Nothing when none has come within `seconds`.
    Got Receive(WatchMessage& message, double seconds);

private:
    Got NextHeld(WatchMessage& message);

    int fd_ = -1;
    WatchFrameReader reader_{WatchMaxPayload};
};
