#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The kit's operations between the session and the serial driver. In a local
// session (BaudRate 1) none of them touches the port.
void OpenCommPort(const std::string& irqText, const std::string& addrText);
float ModemStatus();                  // 1 carrier present, 0 gone
void SendRemote(std::string_view text);
// A run of plain characters of OutputText: queued at once, or after waiting
// for room as SendRemote does (a caller who hangs up meanwhile ends the
// call); in one driver call when it fits.
void SendRemoteChars(std::string_view run);
void GetRemoteKey(std::string& key);  // leaves key alone when nothing is waiting
float RemoteKeyCount();  // whole keys waiting (see caller_stream.h)
// Seconds until a key the caller began (an ESC) is decided on; negative when none.
double RemoteKeysDecidedIn();
// The caller is gone: from here on the session is local, and an end request
// no longer counts as a lost carrier (the closing text runs as in a local
// session).
void LeaveCallerLine();
