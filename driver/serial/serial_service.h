#pragma once
#include "driver/serial/serial_ports.h"

// The background service thread: it stands in for the UART's interrupt and
// the timer tick. Started by the first open, it runs until the program ends.
// No byte a line brings is dropped: while the receive ring is full the line
// is left unread (the kernel holds the rest, as flow control would) until
// ComRead takes some and wakes the thread.

bool StartService();
// Serialises changes to the lines (open, close, suspend) with the thread.
void LockLines();
void UnlockLines();
// Holds that lock for as long as it lives.
class LinesLock {
public:
    LinesLock() { LockLines(); }
    ~LinesLock() { UnlockLines(); }
    LinesLock(const LinesLock&) = delete;
    LinesLock& operator=(const LinesLock&) = delete;
};
// After new output is queued: wakes the thread if it sleeps.
void NoteOutputQueued();
// After a line was opened, resumed or changed: the thread looks again.
void WakeService();
// Writes what has gathered and what the ring holds, as far as the line takes
// it at once, without waiting (called under LockLines()).
void FlushWithoutWaiting(PortBlock& block);
// The foreground writes this much gathered output itself: most of the ring,
// since every write() costs the caller's side a wakeup, with room left for
// a row of text.
constexpr int ForegroundWriteBytes = 7168;
// The foreground's own write of what the ring holds; when it was gathered
// output, what follows gathers as in a stream, and a line whose writes gather
// takes the ring's bytes into its gathering instead. Returns the bytes left
// in the ring.
int FlushFromForeground(PortBlock& block, bool gathering);
// Output not yet on the line: the ring's and what a gathering line holds.
int OutputWaiting(const PortBlock& block);
// The foreground's own reading of the line it watches while it waits for
// a key; true when bytes came.
bool ReceiveFromForeground(PortBlock& block, bool lineHungUp);
// Open, not suspended and not hung up: the line is the driver's to serve.
bool LineServiceable(const PortBlock& block);
// The foreground waits up to maxMilliseconds for room for length bytes in
// the transmit ring, or for the line to hang up; when the line is first to
// take more, the foreground writes to it itself.
void WaitForTransmitRoom(PortBlock& block, int length, int maxMilliseconds);
