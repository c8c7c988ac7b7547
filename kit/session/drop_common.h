#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/session/drop_file_lines.h"

// The steps every drop-file reader begins and ends with. The local log-in
// shares the clock step (StartCallClock) and FinishReading.

// Where the caller's line comes from: the driver's COM mapping (port n is
// /dev/ttyS<n-1>), "LINE=" (the call is then remote on that line whatever the
// drop file says: "COM0:", a port of 0, "LOCAL"), or the drop file itself
// (the socket handle of DOOR32.SYS). The COM mapping until told otherwise.
enum class CallerLineSource { ComMapping, CommandLine, DropFile };
void ChooseCallerLine(CallerLineSource source, const std::string& lineName);
CallerLineSource CallerLineChosen();
// As given ("STDIO", "FD:5", a device), or the COM port's device.
std::string CallerLineName();
// The rate of a remote call whose drop file gives none.
constexpr int32_t DefaultRemoteRate = 38400;

// DataBits 8 and SysopName; a missing drop file ends the program.
void ReaderOpening();
// Ends the program with "Drop file ( path ) " + problem + "!".
[[noreturn]] void EndWithDropFileProblem(const std::string& problem);
// The drop file's bytes, or the end of the program with a message when it
// cannot be read or holds fewer than `needed` bytes.
std::string ReadDropFileBytesOrEnd(std::size_t needed);
// The drop file's lines, or the end of the program with a message when it
// cannot be read or holds fewer than `needed` lines.
DropFileLines ReadDropFileLinesOrEnd(std::size_t needed);
// FirstName: UserName up to its first blank, or all of it.
void SplitUserName();

// A remote caller's port is opened (BaudRate, CommPort and DataBits set);
// with "LINE=" every call is remote. A line the door falls back to by itself
// (the COM mapping) is named on the local screen, or on standard error when
// there is no sysop terminal.
void OpenCallerLine(const std::string& irqText, const std::string& addrText);
// LogoffMinute from this minute of the day plus the minutes left, the day the
// call started, MinutesLeftNow and TimeOn ("hh:mm").
void StartCallClock(float minutesLeft);
// LocalTextOff 0 and CurrentFg 7.
void FinishReading();
// All three in order.
void ReaderEnding(const std::string& irqText, const std::string& addrText, float minutesLeft);

// For the writers: the old drop file, or false (after a message on the local
// screen that the write-back is skipped) when it is missing, unreadable or
// shorter than the writer needs.
bool ReadForWriteBack(std::size_t neededLines, DropFileLines& file);
bool ReadBytesForWriteBack(std::size_t neededBytes, std::string& bytes);
// The new contents replace the drop file, which keeps its owner, mode and
// links, so the board can still read it; a failure is told on the local
// screen and leaves the old file.
void FinishWriteBack(const std::string& bytes);
