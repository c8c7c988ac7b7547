/*
 * Turns the command line into a running session: DoorStartup parses the arguments, settles the
 * caller's line, defines the local windows, picks node and log, reads the four-line configuration
 * file and then logs in locally or reads the drop file. Results go into the global Session, where
 * later steps may overwrite earlier ones, so the order of the calls decides which source wins. A
 * failure that cannot be passed over ends the program in the helper that finds it, so the steps
 * after it need no error result to test.
 */
#include "kit/session/door_startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/caller/caller_stream.h"
#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/serial_driver.h"
#include "driver/system/program_end.h"
#include "driver/system/system_services.h"
#include "driver/watch/node_socket.h"
#include "kit/session/call_log.h"
#include "kit/session/command_line.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_file_search.h"
#include "kit/session/drop_files.h"
#include "kit/session/fatal_exit.h"
#include "kit/session/file_exists.h"
#include "kit/session/local_login.h"
#include "kit/session/session_state.h"
#include "kit/session/startup_line.h"
#include "kit/supervision/node_watch.h"
#include "kit/terminal/comm_port.h"
#include "listfile/upper_case.h"

namespace {

constexpr int MessageColor = 12;
constexpr int ExampleColor = 14;
constexpr int WarningColor = 14;
constexpr int ConfigLines = 4;

std::FILE* configFile = nullptr;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the caller's line named by "LINE=" is the terminal the door was
// started on: that terminal then belongs to the caller, not to the sysop.
bool LineIsStandardOutput(const std::string& lineSpec) {
    if (UpperCase(lineSpec) == "STDIO") return true;
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) != 0) return false;
    struct stat line {};
    if (UpperCase(lineSpec.substr(0, 3)) == "FD:") {
        char* end = nullptr;
        const long fd = std::strtol(lineSpec.c_str() + 3, &end, 10);
        // Without a digit after FD: the end pointer has not moved; such a value, or one outside 0
        // to 65535, is not taken for standard output.
        if (end == lineSpec.c_str() + 3 || fd < 0 || fd > 65535) return false;
        return fstat(static_cast<int>(fd), &line) == 0 && SameFile(out, line);
    }
    // A path that cannot be examined counts as a different file, which leaves the local terminal
    // on.
    return stat(lineSpec.c_str(), &line) == 0 && SameFile(out, line);
}

// Telnet and the character set on the caller's line; where both of a pair
// are given, the one that changes least (no telnet, code page 437) holds.
void ChooseCallerSide(const StartupOptions& options) {
    if (options.noTelnet) ChooseTelnet(TelnetChoice::Off);
    else if (options.telnet) ChooseTelnet(TelnetChoice::On);
    if (options.cp437) ChooseCallerCharset(CharsetChoice::Cp437);
    else if (options.utf8) ChooseCallerCharset(CharsetChoice::Utf8);
}

void UseCallerLine(const std::string& lineSpec) {
    if (lineSpec.empty()) return;
    ShowStartupLinesOnLine(lineSpec);
    ComUseLine(lineSpec);
    ChooseCallerLine(CallerLineSource::CommandLine, lineSpec);
    // DoorStartup comes here before DefineLocalWindows starts the local terminal, so the choice is
    // made ahead of that start.
    if (LineIsStandardOutput(lineSpec)) LocalTerminalDisable();
}

[[noreturn]] void ExampleAndEnd(const char* message) {
    ShowStartupLine(message, MessageColor, LogPriority::Error);
    ShowStartupLine("Example: DOOR DOORCONF.CFG        (for local or remote use)", ExampleColor, LogPriority::Info);
    ShowStartupLine("         DOOR DOORCONF.CFG LOCAL  (for local mode use)", ExampleColor, LogPriority::Info);
    EndStartup(message);
}

[[noreturn]] void ConfigFailure(const std::string& shownName, const std::string& problem) {
    FatalStartupMessage("Configuration file ( " + shownName + " ) " + problem, MessageColor);
}

// Reads the four lines; the file stays open until the door program closes it.
void ReadConfigFile(const std::string& name) {
    configFile = std::fopen(name.c_str(), "re");
    if (configFile == nullptr)
        ConfigFailure(name, std::string("could not be opened: ") + std::strerror(errno));
    std::string* fields[ConfigLines] = {&Session.DropFilePath, &Session.BoardName,
                                        &Session.SysopFirstName, &Session.SysopLastName};
    int linesRead = 0;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    while (linesRead < ConfigLines) {
        // Cleared so that the value looked at after the loop comes from this read, not from an
        // earlier call.
        errno = 0;
        ssize_t length = getline(&buffer, &capacity, configFile);
        if (length < 0) break;
        // The line feed goes first, since only then can a carriage return be the last character.
        // An empty line still counts as one of the four, and so does a last line without a line
        // feed.
        if (length > 0 && buffer[length - 1] == '\n') --length;
        if (length > 0 && buffer[length - 1] == '\r') --length;
        fields[linesRead++]->assign(buffer, static_cast<std::size_t>(length));
    }
    // Taken before free, which may change errno. An early end of file leaves 0 here and is
    // reported below as too few lines.
    const int readError = std::ferror(configFile) ? errno : 0;
    std::free(buffer);
    if (readError != 0)
        ConfigFailure(name, std::string("could not be read: ") + std::strerror(readError));
    if (linesRead < ConfigLines) {
        const std::string message = "Configuration file ( " + name + " ) has fewer than four lines!";
        ShowStartupLine(message, MessageColor, LogPriority::Error);
        ShowStartupLine("It needs: drop file, board name, sysop's first name, sysop's last name.", ExampleColor,
                        LogPriority::Info);
        EndStartup(message);
    }
}

void SetSharing(bool networkOption) {
    if (ShareInstalled() == -1) {
        Session.NetworkMode = 1;
        SetSharingRetry(5, 2);
    } else {
        Session.NetworkMode = 0;
    }
    // NETWORK turns the mode on even where ShareInstalled did not answer -1.
    if (networkOption) Session.NetworkMode = 1;
}

std::string AllKeys() {
    std::string keys;
    // The counter is an int because an unsigned char could not pass 255 and the loop would not
    // end. Character 0 is left out, so the string holds 255 keys.
    for (int code = 1; code <= 255; ++code) keys += static_cast<char>(code);
    return keys;
}

void LogInOrReadDropFile(const StartupOptions& options) {
    const std::string& kind = Session.DropKind;
    // LOCAL reads no drop file. The five-letter test covers PCB121 and PCB122, which leaves
    // DOORSYS, RBBS and WILDCAT for the last branch.
    if (kind == "LOCAL") LocalLogin();
    else if (kind.substr(0, 5) == "PCB12") ReadPcb12(options.irqText, options.addrText);
    else if (kind == "PCB14") ReadPcb14(options.irqText, options.addrText);
    else if (kind == "DOOR32") ReadDoor32(options.irqText, options.addrText);
    else ReadLineDropFile(kind, options.irqText, options.addrText);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory in place of the drop file's name: the board's node directory,
// searched for the drop files the door knows.
void FindDropFileInDirectory(int32_t node) {
    // A copy, because the search result overwrites the path while the messages still need the
    // directory.
    const std::string directory = Session.DropFilePath;
    if (!IsDirectory(directory)) return;
    std::string problem;
    Session.DropFilePath = FindDropFileIn(directory, node, problem);
    // A problem ends the start-up, a path found is kept, and an empty path without a problem goes
    // on to list the names tried.
    if (!problem.empty()) FatalStartupMessage("Drop file directory ( " + directory + " ): " + problem, MessageColor);
    if (!Session.DropFilePath.empty()) return;
    std::string names;
    for (const std::string& name : DropFileNames(node)) names += (names.empty() ? "" : ", ") + name;
    const std::string message = "No drop file in ( " + directory + " )!";
    ShowStartupLine(message, MessageColor, LogPriority::Error);
    ShowStartupLine("Looked for " + names + " in any letter case.", ExampleColor, LogPriority::Info);
    EndStartup(message);
}

// The drop files without a node number of their own take it from "NODE=";
// a node number claimed with NODE=AUTO holds for every drop file.
void UseNodeOption(int32_t node, bool claimed) {
    const std::string& kind = Session.DropKind;
    // Runs after the drop file is read, so the number set here is the one that stays. NODE=4 with
    // RBBS gives 4; with DOOR32 it changes nothing unless the node was claimed.
    if (claimed || (node > 0 && kind != "DOORSYS" && kind != "PCB14" && kind != "DOOR32"))
        Session.NodeNumber = static_cast<float>(node);
}

}  // namespace

void DefineLocalWindows() {
    LocalTerminalStart();
    // The second window takes the rows below the first: 23 to 25 when StatusHigh is set, otherwise
    // 24 and 25. LocalWindow is put back to 1 at the end.
    const int mainBottom = Session.StatusHigh != 0 ? 22 : 23;
    Session.LocalWindow = 1;
    WindowDefine(1, 0, 1, 1, mainBottom, 80);
    WindowAnsiMode(1);
    Session.LocalWindow = 2;
    WindowDefine(2, 0, mainBottom + 1, 1, 25, 80);
    WindowAnsiMode(2);
    Session.LocalWindow = 1;
}

// Runs before the login or the drop file is read, so whatever those set replaces these defaults.
void SetSessionDefaults() {
    Session.InputColor = 11;
    Session.EchoMask.clear();
    Session.KeyboardTimeout = 300;
    Session.AllowedKeys = AllKeys();
    Session.DefaultKeys = Session.AllowedKeys;
    Session.One = 1;
    Session.Zero = 0;
    Session.MinusOne = -1;
    Session.FileNotFoundText = "File not found - Please report to sysop!";
}

void DoorStartup(int argc, char** argv) {
    const StartupOptions options = ParseCommandLine(JoinArguments(argc, argv));
    UseCallerLine(options.lineSpec);
    ChooseCallerSide(options);

    // There is no monochrome adapter to ask; the screen save names colour video.
    Session.VideoSegment = static_cast<int16_t>(0xB800);
    DefineLocalWindows();
    const NodeClaim claim = options.autoNode ? ClaimLowestFreeNode() : NodeClaim{};
    const int32_t node = options.autoNode ? claim.node : options.nodeNumber;
    // Known this early, the node names the log's lines of a failed start-up.
    Session.NodeNumber = static_cast<float>(node);
    if (const std::string problem = ChooseCallLog(options.logSetting); !problem.empty())
        ShowStartupLine(problem, WarningColor);
    // A failed claim is reported only after ChooseCallLog has run, although the claim was made
    // earlier.
    if (!claim.problem.empty()) FatalStartupMessage("NODE=AUTO: " + claim.problem, MessageColor);
    // Boards pass words of their own: each is named, and the call goes on.
    for (const std::string& word : options.ignoredWords) WarnAtStartup("ignored: " + word);
    Session.DropKind = "PCB14";

    if (options.firstWord.empty()) ExampleAndEnd("No configuration file given!");
    if (UpperCase(options.firstWord) == "LOCAL")
        ExampleAndEnd("Must still include a configuration file for local mode use!");
    std::string configName = options.firstWord;
    // The parser leaves the blank that ended the word on it, so "door.cfg LOCAL" gives "door.cfg "
    // and the file would not be found under that name. The word cannot be empty here, as back()
    // requires.
    if (configName.back() == ' ') configName.pop_back();
    if (FileExists(configName) == 0) ConfigFailure(options.firstWord, "not found!");
    ReadConfigFile(configName);
    // DROP= replaces the first line of the configuration file. A directory is then resolved to a
    // file before the ending is looked at: /bbs/node2 holding door32.sys gives DOOR32.
    if (!options.dropPath.empty()) Session.DropFilePath = options.dropPath;
    if (options.dropKindOption != "LOCAL") FindDropFileInDirectory(node);
    Session.DropKind = DropKindFromPath(Session.DropFilePath);

    if (options.ps2) ComUsePs2Ports();
    Session.LockedBaud = options.lockedBaud;
    // A kind given on the command line outranks the one chosen by the path's ending.
    if (!options.dropKindOption.empty()) Session.DropKind = options.dropKindOption;
    SetSharing(options.network);
    SetSessionDefaults();
    LogInOrReadDropFile(options);
    UseNodeOption(node, options.autoNode);
    Session.TimeCredit = 0;
    LogCallStart(CallerLineName());
    if (const std::string warning = ComLineWarning(CommPortNumber()); !warning.empty()) LogEvent(warning);
    AcceptEndRequests();
    OfferNodeToWatchers(options.watch);
}

// The pointer is null before the file is opened and again after it is closed, so a call at either
// time does nothing.
void CloseConfigFile() {
    if (configFile == nullptr) return;
    std::fclose(configFile);
    configFile = nullptr;
}
