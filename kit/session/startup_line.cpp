#include "kit/session/startup_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "kit/session/session_state.h"
#include "listfile/upper_case.h"

namespace {

constexpr int WarningColor = 14;
constexpr auto CallerReadingTime = std::chrono::seconds(3);

int callerLine = -1;  // the descriptor the start-up lines also go to, or -1

bool SameFile(int a, int b) {
    struct stat first {}, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// All of the text, as far as the line takes it: a caller who has gone
// already cannot be told anything.
void WriteToCaller(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        // A socket must not raise SIGPIPE this early; anything else is written.
        ssize_t written = send(callerLine, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK) written = write(callerLine, text.data() + at, text.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

}  // namespace

void ShowStartupLine(std::string_view line, int color, LogPriority priority) {
    const int window = Session.LocalWindow == 2 ? 2 : 1;
    WindowSetAttribute(window, ColorAttribute(color, 0));
    std::string text(line);
    text += "\r\n";
    WindowWrite(window, text);
    // Without the sysop's terminal the console draws nowhere; and a board that
    // sends standard error to its log wants the message there too, once.
    bool onStandardError = true;
    if (CallLogOnStandardError()) LogEvent(line, priority);
    else if (!LocalTerminalPresent() || !isatty(STDERR_FILENO)) WriteStandardErrorLine(line, priority);
    else onStandardError = false;
    if (callerLine >= 0 && !(onStandardError && SameFile(callerLine, STDERR_FILENO))) WriteToCaller(text);
}

void ShowStartupLinesOnLine(const std::string& lineSpec) {
    const std::string upper = UpperCase(lineSpec);
    if (upper == "STDIO") callerLine = STDOUT_FILENO;
    if (upper.starts_with("FD:")) {
        char* end = nullptr;
        const long fd = std::strtol(lineSpec.c_str() + 3, &end, 10);
        const bool number = end != lineSpec.c_str() + 3 && *end == '\0' && fd >= 0 && fd <= 65535;
        // A descriptor the door did not inherit reaches nobody: nothing to hold for.
        if (number && fcntl(static_cast<int>(fd), F_GETFD) >= 0) callerLine = static_cast<int>(fd);
    }
}

void HoldStartupLinesForCaller() {
    if (callerLine >= 0) std::this_thread::sleep_for(CallerReadingTime);
}

void WarnAtStartup(std::string_view warning) {
    ShowStartupLine(warning, WarningColor, LogPriority::Warning);
    if (!CallLogOnStandardError()) LogEvent(warning, LogPriority::Warning);
}
