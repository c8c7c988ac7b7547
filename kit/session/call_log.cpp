#include "kit/session/call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/clock.h"
#include "driver/local_terminal.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/fatal_exit.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "kit/session/whole_rounding.h"
#include "listfile/upper_case.h"

namespace {

constexpr const char* DefaultLogName = "tarvell.log";
// A line longer than this is cut: one write of it stays whole.
constexpr std::size_t LongestLine = 1024;
constexpr int WarningColor = 14;

int logFd = -1;
double callStartSeconds = 0;

// Opens an existing log, or creates a new one, never through a link and
// never blocking on a FIFO; only a regular file is taken.
int OpenLogFile(const std::string& path, std::string& problem) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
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

std::string Stamp() {
    const ClockReading now = ReadClock();
    const auto seconds = static_cast<int>(now.secondsSinceMidnight);
    const auto node = static_cast<long>(RoundHalfAwayFromZero(Session.NodeNumber));
    return ZeroPadded(now.year, 4) + '-' + ZeroPadded(now.month, 2) + '-' + ZeroPadded(now.day, 2) + ' ' +
           ZeroPadded(seconds / 3600, 2) + ':' + ZeroPadded(seconds / 60 % 60, 2) + ':' + ZeroPadded(seconds % 60, 2) +
           " node " + (node > 0 ? std::to_string(node) : "-") + " pid " + std::to_string(getpid()) + ": ";
}

std::string Printable(std::string_view text) {
    std::string shown(text.substr(0, LongestLine));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

}  // namespace

void ChooseCallLog(const std::string& setting) {
    if (logFd > STDERR_FILENO) close(logFd);
    logFd = -1;
    if (UpperCase(setting) == "OFF") return;
    if (setting == "-") {
        logFd = STDERR_FILENO;
        return;
    }
    const std::string path = setting.empty() ? DefaultLogName : setting;
    std::string problem;
    logFd = OpenLogFile(path, problem);
    if (logFd < 0) ShowStartupLine("Call log ( " + path + " ) not written: " + problem, WarningColor);
}

void LogEvent(std::string_view text) {
    if (logFd < 0) return;
    const std::string line = Stamp() + Printable(text) + "\n";
    // One write: O_APPEND puts it whole at the end, whatever other nodes do.
    // A log that fails (a full disk) must not end the call.
    ssize_t written;
    do written = write(logFd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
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
    LogEvent("call end: " + shown + ", " + std::to_string(static_cast<long>(minutes)) + " minutes used");
    if (!reason.empty()) LocalTerminalShowAfterExit("Tarvell: call ended: " + Printable(reason));
}
