#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/console/screen_painter.h"

// The local screen shown on one output that must never hold up the call: the
// sysop's terminal, or any other descriptor that shows the screen (a socket).
//
// The descriptor is non-blocking and not owned. Each frame is the cells that
// changed since the last one (ScreenPainter). A frame the output cannot take
// at once waits here, and while it waits no new frame is made: those are
// skipped, and the first frame after it has gone carries every change made
// meanwhile. So at most one frame is ever held, and nothing waits for the
// output. While Behind(), poll the descriptor for POLLOUT and call Paint()
// again when it is writable.
//
//   ScreenSink sink(fd);
//   sink.Painter().SetTerminalSize(rows, columns);
//   if (!sink.Paint(image)) ...           // the output is gone
//   if (sink.Behind()) ...                // add {sink.Descriptor(), POLLOUT} to the wait
class ScreenSink {
public:
    struct Statistics {
        uint64_t bytesSent = 0;  // taken by the output
        uint64_t cellsChanged = 0;
        uint64_t frames = 0;
    };

    explicit ScreenSink(int fd) : fd_(fd) {}

    // Terminal size, glyphs, and what the output is known to show.
    ScreenPainter& Painter() { return painter_; }

    // Sends the held frame's rest, then, once nothing is held, a frame of the
    // image. False when the output failed (closed, broken): it shows nothing
    // from then on.
    bool Paint(const ScreenImage& image);
    // Bytes outside the frames (screen modes, the bell), behind a held frame.
    bool Send(std::string_view bytes);
    // Part of a frame still waits for room.
    bool Behind() const { return !held_.empty(); }
    // Forgets what is held: the output is handed to something else, which
    // leaves it in a state of its own (the painter is invalidated too).
    void Drop();

    int Descriptor() const { return fd_; }
    const Statistics& Counts() const { return counts_; }

private:
    bool WriteHeld();

    int fd_;
    ScreenPainter painter_;
    std::string held_;  // not yet taken by the output
    std::string frame_;
    Statistics counts_;
};
