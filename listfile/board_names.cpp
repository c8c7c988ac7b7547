#include "listfile/board_names.h"

#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "listfile/whole_file_io.h"

namespace {

// Four short lines; anything past this is not a door configuration's head.
constexpr std::size_t MostRead = 4096;

std::vector<std::string> FirstLines(std::string_view text, std::size_t wanted) {
    std::vector<std::string> lines;
    while (lines.size() < wanted && !text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    lines.resize(wanted);
    return lines;
}

}  // namespace

BoardNames ReadBoardNames(const std::string& configPath) {
    // O_NONBLOCK: a FIFO in its place gives nothing instead of a wait.
    const int fd = open(configPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes(MostRead, '\0');
    std::size_t got = 0;
    if (!ReadFully(fd, bytes.data(), bytes.size(), 0, got)) got = 0;
    (void)close(fd);  // read only: nothing to lose
    bytes.resize(got);
    const std::vector<std::string> lines = FirstLines(bytes, 4);
    BoardNames names;
    names.board = lines[1];
    if (!lines[2].empty() || !lines[3].empty()) names.sysop = lines[2] + " " + lines[3];
    return names;
}
