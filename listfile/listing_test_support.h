/*
 * Gives tests a temporary directory, ready-made records, raw file bytes and child processes. A
 * test builds its paths with ScratchDir::File and must keep the ScratchDir alive while those files
 * are in use. Spawn and WaitFor work as a pair: the pid from the first goes to the second, which
 * turns the child's end back into a number.
 */
#pragma once
#include <algorithm>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "listfile/listing_record.h"

// A fresh directory per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "listfile-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern is a real path only
        // after this call.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // The names in the directory, sorted: a replacement leaves no work file.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline ListingRecord MakeListing(const std::string& name, const std::string& phone = "555-0100") {
    ListingRecord record;
    record.Set(ListingRecord::BbsName, name);
    record.Set(ListingRecord::PhoneNumber, phone);
    return record;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs body in a child process; the child's exit status is 0 when body returns true.
inline pid_t Spawn(const std::function<bool()>& body) {
    const pid_t pid = fork();
    // _exit keeps the child from returning into the test, where it would remove the parent's
    // ScratchDir, and from flushing stdio buffers copied from the parent.
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

inline int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
