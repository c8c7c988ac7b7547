// Prints one reading of the real clock for each line typed, so a test can
// move the clock under libfaketime between two readings in one process.
#include <cstdio>
#include <iostream>
#include <string>

#include "driver/system/clock.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const ClockReading now = ReadClock();
        const int second = static_cast<int>(now.secondsSinceMidnight);
        std::printf("reading %s: day %d %02d:%02d:%02d %04d-%02d-%02d weekday %d\n", line.c_str(), now.dayNumber,
                    second / 3600, second / 60 % 60, second % 60, now.year, now.month, now.day, now.weekday);
        std::fflush(stdout);
    }
    return 0;
}
