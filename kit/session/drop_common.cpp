/*
 * Carries out the steps that drop-file readers and writers share, working on the global Session. A
 * reader starts with ReaderOpening, loads the bytes or lines, fills the session and finishes with
 * ReaderEnding, which opens the caller's line, starts the call clock and sets the display fields.
 * A drop file that is missing, unreadable or too short ends the program when it is read, but at
 * the write-back it only costs the update and a message. The choice of line is kept outside
 * Session, and ChooseCallerLine has to make it before OpenCallerLine runs.
 */
#include "kit/session/drop_common.h"

#include "driver/serial/serial_line.h"
#include "driver/system/clock.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/call_log.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/fatal_exit.h"
#include "kit/session/file_exists.h"
#include "kit/session/session_state.h"
#include "kit/session/startup_line.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/output.h"
#include "listfile/file_replace.h"

namespace {

constexpr int LightRed = 12;

std::string Quoted() { return "( " + Session.DropFilePath + " )"; }

// These two are set together, and namedLine counts only while the source is not ComMapping. A new
// SessionState does not reset them.
CallerLineSource lineSource = CallerLineSource::ComMapping;
std::string namedLine;

[[noreturn]] void EndTooShort(std::size_t needed, std::size_t found, const char* unit) {
    EndWithDropFileProblem("is too short: " + std::to_string(needed) + " " + unit + " expected, " +
                           std::to_string(found) + " found");
}

// The drop file said local, but the line was named: the caller is on it.
void MakeCallRemote() {
    // A BaudRate of 1 is the mark of a local call; a remote one keeps its own rate and port.
    if (Session.BaudRate != 1) return;
    Session.BaudRate = DefaultRemoteRate;
    if (Session.CommPort == 0) Session.CommPort = 1;
    if (Session.ComPortName == "COM0:" || Session.ComPortName == "COM :") Session.ComPortName = "COM1:";
}

void NameFallbackLine() {
    const std::string message = "No LINE= given: the caller's line is " + CallerLineName() + " (COM" +
                                std::to_string(RoundHalfAwayFromZero(Session.CommPort)) + ")";
    ShowStartupLine(message, 11, LogPriority::Info);
    // With the call log on standard error, no separate log entry is made.
    if (!CallLogOnStandardError()) LogEvent(message);
}

std::string ReadOrEnd() {
    std::string bytes;
    const std::string problem = ReadDropFile(Session.DropFilePath, bytes);
    // ReadDropFile reports success as an empty string; any other text is the reason shown.
    if (!problem.empty()) FatalStartupMessage("Could not read " + Quoted() + ": " + problem + "!", LightRed);
    return bytes;
}

void TellWriteBackSkipped(const std::string& why) {
    SetLocalColor(LightRed, 0);
    WriteLocal("Drop file " + Quoted() + " not updated: " + why, 1);
}

// The contents of bytes count only when this returns true. A missing file is tested first to get
// its own message.
bool ReadOldFile(std::string& bytes) {
    if (FileExists(Session.DropFilePath) == 0) {
        TellWriteBackSkipped("it is missing");
        return false;
    }
    const std::string problem = ReadDropFile(Session.DropFilePath, bytes);
    if (!problem.empty()) {
        TellWriteBackSkipped(problem);
        return false;
    }
    return true;
}

}  // namespace

void ChooseCallerLine(CallerLineSource source, const std::string& lineName) {
    lineSource = source;
    namedLine = lineName;
}

CallerLineSource CallerLineChosen() { return lineSource; }

std::string CallerLineName() {
    if (lineSource != CallerLineSource::ComMapping) return namedLine;
    // CommPort is a float and is rounded to a whole port: 4 gives /dev/ttyS3.
    return DefaultLineName(static_cast<int>(RoundHalfAwayFromZero(Session.CommPort)));
}

void EndWithDropFileProblem(const std::string& problem) {
    FatalStartupMessage("Drop file " + Quoted() + " " + problem + "!", LightRed);
}

void ReaderOpening() {
    // Set before the layout is parsed, so a format with its own data bits, such as CALLINFO.BBS,
    // can still replace the 8.
    Session.DataBits = 8;
    Session.SysopName = Session.SysopFirstName + " " + Session.SysopLastName;
    if (FileExists(Session.DropFilePath) == 0) FatalStartupMessage("Could not find " + Quoted() + "!", LightRed);
}

std::string ReadDropFileBytesOrEnd(std::size_t needed) {
    std::string bytes = ReadOrEnd();
    if (bytes.size() < needed) EndTooShort(needed, bytes.size(), "bytes");
    return bytes;
}

DropFileLines ReadDropFileLinesOrEnd(std::size_t needed) {
    DropFileLines file = SplitDropFileLines(ReadOrEnd());
    if (file.lines.size() < needed) EndTooShort(needed, file.lines.size(), "lines");
    return file;
}

void SplitUserName() {
    const auto blank = Session.UserName.find(' ');
    // A name that begins with a blank gives an empty FirstName.
    Session.FirstName = blank == std::string::npos ? Session.UserName : Session.UserName.substr(0, blank);
}

void OpenCallerLine(const std::string& irqText, const std::string& addrText) {
    // Must come before the local test: a drop file that says LOCAL would otherwise return there,
    // and the line given with LINE= would never be opened.
    if (lineSource == CallerLineSource::CommandLine) MakeCallRemote();
    if (Session.BaudRate == 1) return;
    if (lineSource == CallerLineSource::ComMapping) NameFallbackLine();
    OpenCommPort(irqText, addrText);
}

void StartCallClock(float minutesLeft) {
    const ClockReading now = ReadClock();
    // Seconds within the minute are dropped: 10:30:59 is 37859 seconds, which gives minute 630,
    // and 45 minutes left put LogoffMinute at 675.
    const double seconds = RoundDown(now.secondsSinceMidnight);
    Session.CallStartDay = now.dayNumber;
    Session.LogoffMinute = static_cast<float>(RoundDown(seconds / 60) + minutesLeft);
    // Comes after CallStartDay and LogoffMinute, so that the count belongs to this call.
    Session.MinutesLeftNow = MinutesLeft();
    Session.TimeOn = ClockHourMinute(now);
}

void FinishReading() {
    Session.LocalTextOff = 0;
    Session.CurrentFg = 7;
}

void ReaderEnding(const std::string& irqText, const std::string& addrText, float minutesLeft) {
    OpenCallerLine(irqText, addrText);
    StartCallClock(minutesLeft);
    FinishReading();
}

bool ReadForWriteBack(std::size_t neededLines, DropFileLines& file) {
    std::string bytes;
    if (!ReadOldFile(bytes)) return false;
    file = SplitDropFileLines(bytes);
    if (file.lines.size() < neededLines) {
        TellWriteBackSkipped("it has fewer than " + std::to_string(neededLines) + " lines");
        return false;
    }
    return true;
}

bool ReadBytesForWriteBack(std::size_t neededBytes, std::string& bytes) {
    if (!ReadOldFile(bytes)) return false;
    if (bytes.size() < neededBytes) {
        TellWriteBackSkipped("it is shorter than " + std::to_string(neededBytes) + " bytes");
        return false;
    }
    return true;
}

void FinishWriteBack(const std::string& bytes) {
    // An empty result means the file was replaced; otherwise the text is the reason shown.
    const std::string failure = ReplaceFileBytes(Session.DropFilePath, bytes);
    if (!failure.empty()) TellWriteBackSkipped(failure);
}
