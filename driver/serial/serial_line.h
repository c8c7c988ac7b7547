#pragma once
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The Linux line behind a port: a terminal device, standard input and output,
// or an inherited descriptor (socket, pipe or terminal).

// Settings of one descriptor as found at open, given back at close.
struct SavedDescriptor {
    int fd = -1;
    bool isTerminal = false;
    termios settings{};
    int statusFlags = 0;
    int noDelay = -1;  // TCP_NODELAY as found on a TCP socket; -1 on any other descriptor
};

struct LineState {
    int readFd = -1;
    int writeFd = -1;
    bool ownsDescriptor = false;  // opened here, so closed here
    bool hasModemLines = false;
    bool gathersWrites = false;  // a socket: output goes out in large writes
    bool readsTcp = false;       // the line reads from a TCP socket
    int savedModemLines = 0;
    int noDelayFailure = 0;  // errno of a TCP socket that refused TCP_NODELAY
    SavedDescriptor saved[2];
    // Set once the settings above are complete; the program-end restorer
    // reads nothing else.
    std::atomic<bool> restorePending{false};
};

// The line of port n when no other is named.
std::string DefaultLineName(int port);
// Whether the line could be opened at all (the driver's "no UART" probe):
// there, and open for reading and writing.
bool LineAvailable(std::string_view spec);
// Why it could not, as a system error text ("" when it could).
std::string LineProblem(std::string_view spec);
// Opens the line, saves its settings and makes it non-blocking. A TCP socket
// sends each write at once (TCP_NODELAY); one that refuses keeps the call,
// slower, with the failure in noDelayFailure.
bool OpenLine(std::string_view spec, LineState& line);
// The raw settings for a terminal found with these settings.
termios RawSettings(const termios& found, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits);
// Raw mode at the rate and framing given (terminals only; others ignore it).
bool SetLineRaw(const LineState& line, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits);
// Has a TCP line acknowledge what it received at once instead of after the
// usual delay; false when the line refused (the acknowledgement then keeps
// its time). Other lines have nothing to do. A caller's client that holds
// its next bytes until its last are acknowledged (Nagle's algorithm) sends
// them at once then.
bool AcknowledgeAtOnce(const LineState& line);
// Gives every setting back as found. Async-signal-safe.
void RestoreLine(LineState& line);
// RestoreLine, then closes what was opened here.
void CloseLine(LineState& line);
