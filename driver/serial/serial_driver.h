#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The serial driver. Ports are 1..16; results 0 success or a negative code:
// -1 bad port, -2 bad rate code, -3 bad parity, -4 bad stop bits, -5 bad data
// bits, -7 not open, -8 no room in the transmit ring, -9 the line cannot be
// opened, -13 never opened, -14 line above 15, -26 both slots taken.
constexpr int RingSize = 8192;
constexpr int MaxReadCount = 1024;

int16_t ComSetPortAddress(int16_t port, uint16_t baseAddress, int16_t line);
void ComUsePs2Ports();
int16_t ComOpen(int16_t port, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits);
int16_t ComSetCtsFlow(int16_t port, int16_t on);
int16_t ComSetDtr(int16_t port, int16_t on);
int16_t ComSetRts(int16_t port, int16_t on);
// A suspended line is neither read nor written until ComResume; its hang-up
// is still seen (carrier detect goes, and a waiting foreground is woken).
int16_t ComSuspend(int16_t port);
int16_t ComResume(int16_t port);
int16_t ComRead(int16_t port, int16_t maxCount, std::string& text);
int16_t ComWrite(int16_t port, std::string_view text);
int16_t ComRxCount(int16_t port, int16_t& count);
int16_t ComTxCounts(int16_t port, int16_t& sent, int16_t& pending);
// Waits up to maxMilliseconds for room for length bytes in the transmit ring,
// or for the line to hang up.
void ComWaitForRoom(int16_t port, int length, int maxMilliseconds);
// Bits 0..7 of the modem status: delta CTS, delta DSR, trailing edge of RI,
// delta DCD, CTS, DSR, RI, DCD.
int16_t ComModemStatus(int16_t port, std::array<int16_t, 8>& bits);
int16_t ComClose(int16_t port);
// Bit 7 of the modem status alone (0 for a port not open): the door looks at
// the carrier before every text it sends.
int16_t ComCarrierDetect(int16_t port);

// The Linux line behind the next port opened, from the "LINE=" option: a
// device path, "STDIO" or "FD:n". Without it port n is /dev/ttyS<n-1>.
void ComUseLine(std::string_view lineSpec);

// The line of an open port is a socket (telnet is then spoken by default).
bool ComLineIsSocket(int16_t port);
// The port's line for a message: its name, and what is wrong with it when
// something is ("FD:9: Bad file descriptor"); "" for a port outside 1..16.
std::string ComLineDescription(int16_t port);
// What made the port's line unusable during the call, named as above; ""
// while it works or when it simply hung up.
std::string ComLineFailure(int16_t port);
// A TCP line acknowledges what came at once (see AcknowledgeAtOnce in
// serial_line.h); false when it refused or the port is not open.
bool ComAcknowledgeAtOnce(int16_t port);
// What the open port's line could not be set to, named as above; "" when
// its set-up went through.
std::string ComLineWarning(int16_t port);

// For the foreground's wait for a key, so that a key wakes it straight from
// the line: the line of the port it last used while that line is served (-1
// otherwise), which the foreground then reads itself, once the output still
// gathering has been written; and the end of that wait, taking what the line
// brought when it spoke.
int ComWatchLine();
void ComEndWatch(bool lineSpoke, bool lineHungUp);

// Closes every open port and frees both slots: the driver starts afresh.
void DriverShutdown();
