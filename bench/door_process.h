#pragma once
// What the benchmarks that run the real door share: its drop file, and the
// wake-ups of its threads read from /proc.
#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

// A DOOR.SYS for a caller on COM1 at 19200 bit/s with an hour left.
inline std::string BenchDoorSys() {
    const char* lines[] = {"COM1:", "19200", "8", "1", "N", "Y", "N", "N", "N", "JOHN CALLER", "SOMEWHERE",
                           "555-555-0101", "555-555-0102", "SECRET", "10", "5", "12/01/26", "3600", "60", "GR",
                           "23", "N", "1", "1", "12/31/99", "42", "Z", "0", "0", "0", "0"};
    std::string doorSys;
    for (const char* text : lines) doorSys += std::string(text) + "\r\n";
    return doorSys;
}

// Times the process's threads were switched to so far: each is a wake-up.
inline long WakeUps(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        FILE* status = std::fopen((tasks + "/" + entry->d_name + "/status").c_str(), "r");
        if (!status) continue;
        char text[256];
        long count = 0;
        while (std::fgets(text, sizeof text, status))
            if (std::sscanf(text, "voluntary_ctxt_switches: %ld", &count) == 1 ||
                std::sscanf(text, "nonvoluntary_ctxt_switches: %ld", &count) == 1)
                total += count;
        std::fclose(status);
    }
    closedir(dir);
    return total;
}
