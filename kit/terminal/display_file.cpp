#include "kit/terminal/display_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "driver/console/console.h"
#include "kit/session/file_exists.h"
#include "kit/session/local_key.h"
#include "kit/session/session_state.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/more_prompts.h"
#include "kit/terminal/output.h"

namespace {

constexpr int PageLines = 24;
constexpr int NoMorePauses = 25;
constexpr int Stop = -1;
constexpr char EndOfFileMark = 26;  // Ctrl-Z, where DOS text files end

// A DOS name "NAMEG." is the file NAMEG with no extension.
constexpr const char* GraphicsSuffix = "G";

bool IsRegularFile(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One line up to its line end (CR LF or LF alone); false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF || c == EndOfFileMark) return false;
    for (; c != EOF && c != '\n' && c != EndOfFileMark; c = std::fgetc(file)) line += static_cast<char>(c);
    if (c == EndOfFileMark) std::ungetc(c, file);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool IsStopKey(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

// A blank, Ctrl-K or Ctrl-X from the sysop or the caller.
bool StopKeyPressed() {
    int taken = 0;
    const std::string local = LocalKey(taken);
    if (taken == 0 && RemoteKeyCount() <= 0) return false;
    std::string remote;
    GetRemoteKey(remote);
    return IsStopKey(local) || IsStopKey(remote);
}

// The line counter after a page: -1 stops, 25 runs on without pauses.
int AfterPage(int morePrompts) {
    if (morePrompts == 0) return NoMorePauses;
    MorePrompt();
    if (Session.StringOpResult == "N") return Stop;
    if (Session.StringOpResult == "C") return NoMorePauses;
    return 0;
}

void ShowLines(std::FILE* file, int morePrompts) {
    int counter = 0;
    bool stop = false;
    std::string line;
    while (!stop && ReadLine(file, line)) {
        OutputText(line);
        // The file is paged here, not by NewLines.
        Session.LineCount -= 1;
        NewLines(1);
        if (Session.NoAbortKeys == 0 && StopKeyPressed()) stop = true;
        ++counter;
        if (counter == PageLines) counter = AfterPage(morePrompts);
        if (counter == Stop) stop = true;
    }
}

}  // namespace

void DisplayFile(const std::string& name, int graphicsFlag, int morePrompts, int pressAtEnd) {
    std::string shown = name;
    if (graphicsFlag == 1 && Session.GraphicsMode == 1 && FileExists(name + GraphicsSuffix) == -1)
        shown = name + GraphicsSuffix;
    std::FILE* file = IsRegularFile(shown) ? std::fopen(shown.c_str(), "rb") : nullptr;
    if (file == nullptr) {
        PrintText(Session.FileNotFoundText, 1, 1, 12);
    } else {
        ShowLocalCursor(true);
        ShowLines(file, morePrompts);
        std::fclose(file);
    }
    if (pressAtEnd == 1) PressKeyPrompt();
}
