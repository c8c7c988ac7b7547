// The few DOS services the kit needs, over POSIX.
#include "driver/system/system_services.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "driver/system/clock.h"

namespace {

constexpr int Found = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int NoMoreFiles = 18;

constexpr int HiddenAttribute = 0x02;
constexpr int DirectoryAttribute = 0x10;
constexpr int ReadOnlyAttribute = 0x01;
constexpr int ArchiveAttribute = 0x20;

// Layout of the DOS find-file buffer.
constexpr size_t FindBufferSize = 43;
constexpr size_t AttributeOffset = 21;
constexpr size_t TimeOffset = 22;
constexpr size_t DateOffset = 24;
constexpr size_t SizeOffset = 26;
// The name field ends exactly with the buffer: 30 + 13 = 43.
constexpr size_t NameOffset = 30;
constexpr size_t NameLength = 13;  // 8.3 and a zero byte

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Takes the bare name, without its directory, since a leading dot is what makes an entry hidden;
// "." and ".." are exempt. Read-only reflects the owner's write bit alone, whoever runs the
// program.
int DosAttributes(const std::string& name, const struct stat& info) {
    int attributes = S_ISDIR(info.st_mode) ? DirectoryAttribute : ArchiveAttribute;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= HiddenAttribute;
    if (!(info.st_mode & S_IWUSR)) attributes |= ReadOnlyAttribute;
    return attributes;
}

// A search finds hidden entries and directories only when the mask asks for them.
bool MaskAdmits(int attributes, int mask) {
    // Read-only and archive bits never exclude an entry. A directory named ".cache" has 0x12, so
    // the mask 0x10 rejects it and 0x12 admits it.
    if ((attributes & DirectoryAttribute) && !(mask & DirectoryAttribute)) return false;
    if ((attributes & HiddenAttribute) && !(mask & HiddenAttribute)) return false;
    return true;
}

// Stores the low byte first; the caller makes sure that offset + 1 lies within the buffer.
void PutWord(std::string& buffer, size_t offset, unsigned value) {
    buffer[offset] = static_cast<char>(value & 0xFF);
    buffer[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A short buffer is grown to 43 bytes, while a longer one keeps its size and its tail. Bytes
// before AttributeOffset are not written here.
void FillFindBuffer(std::string& buffer, const std::string& name, const struct stat& info, int attributes) {
    if (buffer.size() < FindBufferSize) buffer.resize(FindBufferSize, ' ');
    buffer[AttributeOffset] = static_cast<char>(attributes);
    std::tm local{};
    const std::time_t modified = info.st_mtime;
    localtime_r(&modified, &local);
    // Hours start at bit 11, minutes at bit 5, and seconds are halved to fit five bits: 13:45:31
    // gives 26624 + 1440 + 15 = 28079.
    PutWord(buffer, TimeOffset, (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // The date word counts years from 1980, so earlier ones become 0. 5 March 2024 gives 44 * 512
    // + 3 * 32 + 5 = 22629.
    const int year = local.tm_year + 1900 < 1980 ? 0 : local.tm_year + 1900 - 1980;
    PutWord(buffer, DateOffset, (year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const auto size = static_cast<uint64_t>(info.st_size);
    // Capped rather than cut to 32 bits, or a 5 GiB file would be reported as 1 GiB.
    const uint32_t dosSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    PutWord(buffer, SizeOffset, dosSize & 0xFFFF);
    PutWord(buffer, SizeOffset + 2, dosSize >> 16);
    // Keeps at most 12 characters and fills the rest with zeros, so nothing of a longer name from
    // an earlier search remains.
    for (size_t i = 0; i < NameLength; ++i) {
        buffer[NameOffset + i] = i < name.size() && i < NameLength - 1 ? name[i] : '\0';
    }
}

// DOS's "*.*" takes every name, with or without a dot.
std::string AsFnmatchPattern(const std::string& name) { return name == "*.*" ? "*" : name; }

// Looks the name up directly, without listing the directory. On failure the directory decides the
// code: if it exists, or is empty and so means the current one, only the file is missing.
int FindByName(const std::string& directory, const std::string& name, int mask, std::string& buffer) {
    const std::string path = directory.empty() ? name : directory + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // Some part of the path before the name is a plain file.
        if (errno == ENOTDIR) return PathNotFound;
        return directory.empty() || IsDirectory(directory) ? FileNotFound : PathNotFound;
    }
    const int attributes = DosAttributes(name, info);
    if (!MaskAdmits(attributes, mask)) return FileNotFound;
    FillFindBuffer(buffer, name, info, attributes);
    return Found;
}

// Returns the first admitted match in the order readdir gives, which is not sorted. A search
// without a match ends in NoMoreFiles, where FindByName would answer FileNotFound.
int FindByPattern(const std::string& directory, const std::string& pattern, int mask, std::string& buffer) {
    const std::string searched = directory.empty() ? "." : directory;
    DIR* listing = opendir(searched.c_str());
    if (listing == nullptr) return PathNotFound;
    const std::string matcher = AsFnmatchPattern(pattern);
    int code = NoMoreFiles;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (fnmatch(matcher.c_str(), name.c_str(), 0) != 0) continue;
        struct stat info {};
        // An entry that cannot be examined, such as a dangling link or a file deleted since it was
        // listed, is passed over.
        if (stat((searched + "/" + name).c_str(), &info) != 0) continue;
        const int attributes = DosAttributes(name, info);
        if (!MaskAdmits(attributes, mask)) continue;
        FillFindBuffer(buffer, name, info, attributes);
        code = Found;
        break;
    }
    closedir(listing);
    return code;
}

}  // namespace

int DosDayOfWeek() { return ReadClock().weekday + 1; }

int ShareInstalled() { return 0; }

void SetSharingRetry(int, int) {}

int FindFirstFile(const std::string& pattern, int attributeMask, std::string& workBuffer) {
    // Without a zero byte, find gives npos and the whole pattern is kept.
    const std::string path = pattern.substr(0, pattern.find('\0'));
    if (path.empty()) return FileNotFound;
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string()
                                  : slash == 0                ? std::string(1, '/')
                                                              : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A pattern ending in a slash names no file, so the answer only tells whether the directory
    // exists.
    if (name.empty()) return IsDirectory(directory) ? FileNotFound : PathNotFound;
    const int mask = attributeMask & 0xFF;
    if (HasWildcards(name)) return FindByPattern(directory, name, mask, workBuffer);
    return FindByName(directory, name, mask, workBuffer);
}
