#include "kit/session/call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/local_terminal/local_terminal.h"
#include "driver/system/clock.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/session_state.h"
#include "kit/session/startup_line.h"
#include "kit/session/text_helpers.h"
#include "listfile/upper_case.h"
#include "listfile/whole_file_io.h"

namespace {

constexpr const char* DefaultLogName = "tarvell.log";
// A line longer than this is cut: one write of it stays whole.
constexpr std::size_t LongestLine = 1024;
constexpr int WarningColor = 14;

int logFd = -1;
bool logIsFile = false;  // a file of its own, not standard error
std::string logPath;
bool failureTold = false;
double callStartSeconds = 0;

// Opens an existing log, or creates a new one, never through a link and
// never blocking on a FIFO; only a regular file is taken.
int OpenLogFile(const std::string& path, std::string& problem) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // Caller names and lines are for the sysop alone, whatever the umask;
        // a sysop who widens the mode keeps it, since only a new log gets this.
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), flags);  // another node was first
    }
    if (fd < 0) {
        // ENXIO: a FIFO nobody reads, which must not hold up the call.
        problem = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is not a regular file" : std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "it is not a regular file";
        close(fd);
        return -1;
    }
    if (fcntl(fd, F_SETFL, O_APPEND) != 0) {
        problem = std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// JOURNAL_STREAM is "device:inode" of the journal's stream, inherited by
// every child; standard error is the journal only while it is that file.
bool StandardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) return false;
    unsigned long long device = 0, inode = 0;
    char end = 0;
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &end) != 2) return false;
    struct stat info {};
    return fstat(STDERR_FILENO, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

std::string PriorityPrefix(LogPriority priority) { return '<' + std::to_string(static_cast<int>(priority)) + '>'; }

std::string NodeName() {
    const auto node = static_cast<long>(RoundHalfAwayFromZero(Session.NodeNumber));
    return "node " + (node > 0 ? std::to_string(node) : std::string("-"));
}

std::string Stamp() {
    const ClockReading now = ReadClock();
    const auto seconds = static_cast<int>(now.secondsSinceMidnight);
    return ZeroPadded(now.year, 4) + '-' + ZeroPadded(now.month, 2) + '-' + ZeroPadded(now.day, 2) + ' ' +
           ZeroPadded(seconds / 3600, 2) + ':' + ZeroPadded(seconds / 60 % 60, 2) + ':' + ZeroPadded(seconds % 60, 2) +
           ' ' + NodeName() + " pid " + std::to_string(getpid()) + ": ";
}

// What stands before the text: the journal keeps the time and pid itself.
std::string LinePrefix(LogPriority priority) {
    if (logFd == STDERR_FILENO && StandardErrorIsJournal()) return PriorityPrefix(priority) + NodeName() + ": ";
    return Stamp();
}

// The length of the UTF-8 sequence at the start of bytes, and the character
// it holds; 0 when it is no well-formed sequence (a stray byte, an overlong
// or cut form, a surrogate).
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the UTF-8 sequence at the start of bytes, and the character
// it holds; 0 when it is no well-formed sequence (a stray byte, an overlong
// or cut form, a surrogate).
std::size_t Utf8Sequence(std::string_view bytes, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = Utf8Length(lead);
    if (length == 0 || bytes.size() < length) return 0;
    character = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return 0;
        character = character << 6 | (next & 0x3F);
    }
    constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < Shortest[length] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    return length;
}

// Text only, for whoever reads the log in a terminal: UTF-8 as it stands,
// every control character (C0, DEL and C1, also as a raw byte) and every
// byte that is no UTF-8 as "?"; cut, never inside a character.
std::string LogText(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size() && shown.size() < LongestLine;) {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t character = byte;
        const std::size_t length = byte < 0x80 ? 1 : Utf8Sequence(text.substr(at), character);
        const bool control = character < 0x20 || (character >= 0x7F && character <= 0x9F);
        if (length == 0 || control || shown.size() + length > LongestLine) shown += '?';
        else shown.append(text.substr(at, length));
        at += length == 0 ? 1 : length;
    }
    return shown;
}

// A line for the sysop's terminal (code page 437): control characters as "?".
std::string WithoutControls(std::string_view text) {
    std::string shown(text.substr(0, LongestLine));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

// A lock on the whole log, so that the nodes' appends follow one another.
bool LockLog(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    do result = fcntl(logFd, F_SETLKW, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// The line at the end of the log, whole or not at all: the part of a line
// the disk had no room for is cut back to where the line began, so that the
// next line, of this node or another, starts a line of its own. "" when the
// line went in, else why not.
std::string AppendLine(const std::string& line) {
    // Without the lock (a file system that has none) the line still goes in
    // with one append, but a part of it is not cut back: that could cut
    // another node's line.
    const bool locked = logIsFile && LockLog(F_WRLCK);
    std::string problem;
    struct stat before {};
    if (locked && fstat(logFd, &before) != 0) {
        problem = std::strerror(errno);
    } else if (!WriteAll(logFd, line)) {
        problem = std::strerror(errno);
        if (locked && ftruncate(logFd, before.st_size) != 0)
            problem += std::string(", and part of the line stays: ") + std::strerror(errno);
    }
    if (locked) LockLog(F_UNLCK);
    return problem;
}

}  // namespace

std::string ChooseCallLog(const std::string& setting) {
    if (logFd > STDERR_FILENO) close(logFd);
    logFd = -1;
    if (UpperCase(setting) == "OFF") return "";
    logIsFile = false;
    if (setting == "-") {
        logFd = STDERR_FILENO;
        return "";
    }
    const std::string path = setting.empty() ? DefaultLogName : setting;
    std::string problem;
    logFd = OpenLogFile(path, problem);
    logIsFile = logFd >= 0;
    logPath = path;
    failureTold = false;
    return logFd < 0 ? "Call log ( " + path + " ) not written: " + problem : "";
}

void LogEvent(std::string_view text, LogPriority priority) {
    if (logFd < 0) return;
    // A log that fails (a full disk) must not end the call; the sysop hears of it once.
    const std::string problem = AppendLine(LinePrefix(priority) + LogText(text) + "\n");
    if (problem.empty() || failureTold) return;
    failureTold = true;
    ShowStartupLine("Call log ( " + logPath + " ) not written: " + problem, WarningColor);
}

bool CallLogOnStandardError() { return logFd == STDERR_FILENO; }

void WriteStandardErrorLine(std::string_view line, LogPriority priority) {
    const std::string prefix = StandardErrorIsJournal() ? PriorityPrefix(priority) : std::string();
    // Standard error that takes nothing more has nowhere to be told of it.
    WriteAll(STDERR_FILENO, prefix + std::string(line) + "\n");
}

void LogCallStart(const std::string& lineName) {
    callStartSeconds = CallClockSeconds();
    std::string text = "call start: " + Session.UserName;
    if (Session.BaudRate == 1) text += ", local";
    else text += ", line " + lineName + " at " + std::to_string(Session.BaudRate) + " bps";
    if (Session.DropKind != "LOCAL") text += ", drop file " + Session.DropFilePath + " (" + Session.DropKind + ")";
    LogEvent(text);
}

void LogCallEnd(const std::string& reason) {
    const double minutes = RoundDown((CallClockSeconds() - callStartSeconds) / 60);
    const std::string shown = reason.empty() ? "the caller quit" : reason;
    const auto used = static_cast<long>(minutes);
    LogEvent("call end: " + shown + ", " + std::to_string(used) + (used == 1 ? " minute" : " minutes") + " used");
    if (!reason.empty()) LocalTerminalShowAfterExit("Tarvell: call ended: " + WithoutControls(reason));
}
