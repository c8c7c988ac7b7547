#pragma once
#include <cstddef>
#include <string>

#include "kit/session/drop_file_lines.h"

// The steps every drop-file reader begins and ends with. The local log-in
// shares the clock step (StartCallClock) and FinishReading.

// DataBits 8 and SysopName; a missing drop file ends the program.
void ReaderOpening();
// The drop file's bytes, or the end of the program with a message when it
// cannot be read or holds fewer than `needed` bytes.
std::string ReadDropFileBytesOrEnd(std::size_t needed);
// The drop file's lines, or the end of the program with a message when it
// cannot be read or holds fewer than `needed` lines.
DropFileLines ReadDropFileLinesOrEnd(std::size_t needed);
// FirstName: UserName up to its first blank, or all of it.
void SplitUserName();

// A remote caller's port is opened (BaudRate, CommPort and DataBits set).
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
