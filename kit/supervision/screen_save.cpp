/*
 * Saves the text screen to a file and loads it back. Writing builds the whole image in memory
 * first and then puts it out in one go; reading takes the file into a buffer and copies to the
 * screen only after every header check has passed. Both go through OpenPlainFile, so they accept
 * the same kinds of file.
 */
#include "kit/supervision/screen_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "driver/console/console.h"
#include "listfile/whole_file_io.h"

namespace {

// Low byte first whatever the machine's own order: 0xB800 is stored as 00 B8, which WordAt turns
// back into 0xB800.
void PutWord(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t WordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Opens path as a plain file only: never through a link planted under its
// name, and never blocking on a pipe or device that stands there.
int OpenPlainFile(const std::string& path, int flags) {
    // O_NOFOLLOW guards only the last part of the path; a link among its directories is still
    // followed.
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<uint8_t> ScreenSaveImage(int16_t segment, const uint8_t* cells) {
    std::vector<uint8_t> bytes;
    bytes.reserve(ScreenSaveHeaderSize + VideoMemorySize);
    bytes.push_back(MemoryImageMarker);
    PutWord(bytes, static_cast<uint16_t>(segment));
    PutWord(bytes, 0);
    PutWord(bytes, VideoMemorySize);
    bytes.insert(bytes.end(), cells, cells + VideoMemorySize);
    return bytes;
}

bool WriteScreenSave(const std::string& path, int16_t segment, const uint8_t* cells, bool& created) {
    const int fd = OpenPlainFile(path, O_WRONLY | O_CREAT);
    created = fd >= 0;
    if (fd < 0) return false;
    // Emptied only now, not by O_TRUNC in the open, so nothing is cut before the file is known to
    // be a plain one.
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    const std::vector<uint8_t> image = ScreenSaveImage(segment, cells);
    const bool written = WriteFully(fd, image.data(), image.size(), 0);
    // Closing can report a late write error, so its result counts towards success.
    const bool closed = close(fd) == 0;
    return written && closed;
}

bool ReadScreenSave(const std::string& path, int16_t segment, uint8_t* cells) {
    const int fd = OpenPlainFile(path, O_RDONLY);
    if (fd < 0) return false;
    // One byte more than the largest image, to see a file that is too long.
    uint8_t bytes[ScreenSaveHeaderSize + VideoMemorySize + 1];
    size_t got = 0;
    const bool read = ReadFully(fd, bytes, sizeof bytes, 0, got);
    close(fd);
    const auto size = static_cast<ssize_t>(got);
    if (!read || size < ScreenSaveHeaderSize || bytes[0] != MemoryImageMarker) return false;
    if (WordAt(bytes + 1) != static_cast<uint16_t>(segment)) return false;
    const int offset = WordAt(bytes + 3);
    const int count = WordAt(bytes + 5);
    // The sum is taken in int, where two 16-bit values cannot wrap round.
    if (size != ScreenSaveHeaderSize + count || offset + count > VideoMemorySize) return false;
    std::memcpy(cells + offset, bytes + ScreenSaveHeaderSize, static_cast<size_t>(count));
    return true;
}
