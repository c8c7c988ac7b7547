#pragma once
#include <string>
#include <string_view>

// The caller's side of the line, between the driver's rings and the kit:
// telnet where the line speaks it, the caller's character set, and the keys.
// The kit sends and reads code page 437 as ever; what goes on the line is
// what the caller's terminal takes (UTF-8 for a UTF-8 terminal, 0xFF doubled
// under telnet), and the keys it reads are whole, one character each (see
// caller_keys.h). Telnet answers go on the line as they stand.

// Telnet is on by default when the line is a socket, off on terminals; the
// option TELNET switches it on, NOTELNET off. Chosen before the line opens.
enum class TelnetChoice { BySocket, On, Off };
void ChooseTelnet(TelnetChoice choice);

// CP437 (the default) is decided on a telnet line from what the caller's
// terminal tells (Detect); the options CP437 and UTF8 decide it outright.
enum class CharsetChoice { Detect, Cp437, Utf8 };
void ChooseCallerCharset(CharsetChoice choice);

// The line has opened: telnet is decided for it, both directions start
// afresh, and the telnet opening requests (or nothing) are returned, to be
// sent as they stand.
std::string StartCallerStream(bool lineIsSocket);
bool CallerTelnet();
// The caller has sent a telnet command since the line opened.
bool CallerSpokeTelnet();
bool CallerUtf8();
// The character set still waits for the caller's terminal to tell.
bool CallerCharsetUndecided();
void DecideCallerCharset(bool utf8);

// The text as it goes on the line: text itself when nothing changes,
// otherwise its form in buffer.
std::string_view CallerBytes(std::string_view text, std::string& buffer);

// Bytes the line brought, at `now` (seconds on a steady clock): the keys are
// kept, answers to telnet requests appended to answers.
void CallerReceived(std::string_view bytes, std::string& answers, double now);
size_t CallerKeyCount(double now);
char TakeCallerKey();
// Seconds until a held ESC is decided on; negative when none is held.
double CallerKeysDecidedIn(double now);
bool TakeCallerCursorReport(int& row, int& column);

// What the client told by telnet (0 and "" while it told nothing).
int CallerColumns();
int CallerRows();
const std::string& CallerTerminalType();
bool CallerTerminalTypeSettled();
