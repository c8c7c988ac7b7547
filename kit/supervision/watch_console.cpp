#include "kit/supervision/watch_console.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "driver/watch/watch_directory.h"
#include "kit/supervision/watch_connection.h"
#include "listfile/cp437.h"

namespace {

// How long a node may take to answer: a node busy with output answers at
// the pace of its frames, a node in a local shell not at all.
constexpr double AnswerPatience = 2;
constexpr int NameWidth = 30;

// The sockets of every node in the watch directories; a node found in an
// earlier directory hides one of the same number in a later one.
std::map<int, std::string> NodeSockets() {
    std::map<int, std::string> sockets;
    for (const std::string& directory : ExistingWatchDirectories()) {
        DIR* listing = opendir(directory.c_str());
        if (listing == nullptr) continue;
        while (const dirent* entry = readdir(listing)) {
            const int node = NodeOfSocketName(entry->d_name);
            if (node < 0 || sockets.count(node) != 0) continue;
            const std::string path = directory + "/" + entry->d_name;
            struct stat info {};
            if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) sockets[node] = path;
        }
        closedir(listing);
    }
    return sockets;
}

// The caller's name as the terminal shows it: CP437 as Unicode, control
// codes as their glyphs, so nothing in it can act on the terminal.
std::string Shown(const std::string& cp437, size_t width) {
    std::string text;
    size_t count = 0;
    for (const char c : cp437) {
        if (count++ == width) break;
        AppendCp437AsUtf8(text, static_cast<uint8_t>(c));
    }
    for (; count < width; ++count) text += ' ';
    return text;
}

bool AskForInfo(const std::string& path, WatchInfo& info) {
    WatchConnection connection;
    if (!connection.Open(path)) return false;
    WatchHello hello;
    hello.purpose = WatchPurposeList;
    if (!connection.Send(WatchKind::Hello, WatchHelloPayload(hello))) return false;
    WatchMessage message;
    return connection.Receive(message, AnswerPatience) == WatchConnection::Got::Message &&
           message.kind == WatchKind::Info && ReadWatchInfo(message.payload, info);
}

int ListNodes() {
    int shown = 0;
    for (const auto& [node, path] : NodeSockets()) {
        WatchInfo info;
        const bool answered = AskForInfo(path, info);
        // A node that died left its socket behind: it takes no connection.
        if (!answered && (errno == ECONNREFUSED || errno == ENOENT)) continue;
        if (shown++ == 0) std::printf("Node  %-*s  Minutes  Doing\n", NameWidth, "Caller");
        if (!answered) {
            std::printf("%4d  %s  %7s  not answering\n", node, Shown("", NameWidth).c_str(), "");
            continue;
        }
        std::printf("%4d  %s  %7d  %s%s\n", node, Shown(info.caller, NameWidth).c_str(), info.minutesOn,
                    Shown(info.activity, info.activity.size()).c_str(),
                    info.watchers > 0 ? (" (watched by " + std::to_string(info.watchers) + ")").c_str() : "");
    }
    if (shown == 0) std::printf("No node is running.\n");
    return 0;
}

bool ReadNodeNumber(const char* text, int& node) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 65535) return false;
    node = static_cast<int>(value);
    return true;
}

}  // namespace

int RunWatchCommand(int argc, char** argv) {
    if (argc == 0) return ListNodes();
    int node = 0;
    if (argc > 1 || !ReadNodeNumber(argv[0], node)) {
        std::fprintf(stderr, "Usage: tarvell --watch [node]\n");
        return 1;
    }
    const std::map<int, std::string> sockets = NodeSockets();
    const auto found = sockets.find(node);
    if (found == sockets.end()) {
        std::fprintf(stderr, "Node %d is not running.\n", node);
        return 1;
    }
    return AttachToNode(node, found->second);
}
