#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The one way both programs replace a file that a board or other nodes use
// (the list, a drop file, a display file). The replaced file keeps what makes
// it that file: its owner, group and mode, and the file a link names (a
// symbolic link is followed and stays a link; a file with hard links is
// written in place, so every name sees the new contents).
//
// The new contents go first into a work file of this process's own beside
// the file (created exclusively, following no link and opening no FIFO),
// which is flushed to disk. Normally it then takes the file's owner and mode
// and is renamed over the file, and the directory is flushed: a reader finds
// either the old file or the new one, whole, also after a power loss. Where
// the owner cannot be given to the work file (not permitted) or the file has
// other hard links, the file is rewritten in place from the flushed work
// file, with room reserved first, then cut to length and flushed. So it is
// where the directory may not be written: the work file is then a private
// one in the system's temporary directory.
//
// A missing file is created (with the mode a plain create would give); a
// link to a missing file is refused, as is anything but a regular file.
// Nothing throws; each call returns an error text, empty on success. On
// failure the file is as it was and the work file is removed, except after a
// failed in-place rewrite, where the text names the work file that holds the
// complete new contents.

// Writes the new contents into the work file fd (named workPath, for
// messages); an error text, empty on success.
using FileFill = std::function<std::string(int fd, const std::string& workPath)>;

struct FileReplacement {
    // A descriptor of the file, open for writing, to use for an in-place
    // rewrite: a process holding an fcntl lock on the file would lose it if
    // another descriptor of the file were opened and closed.
    int openFile = -1;
    // The owner, group and mode the file is to have (a file that goes with
    // another takes that one's); null: its own, or a plain create's for a new
    // file.
    const struct stat* like = nullptr;
};

std::string ReplaceFile(const std::string& path, const FileFill& fill, const FileReplacement& how = {});

// ReplaceFile with contents held in memory.
std::string ReplaceFileBytes(const std::string& path, std::string_view bytes);
