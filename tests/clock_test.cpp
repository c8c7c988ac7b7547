// The real clock under libfaketime: each reading follows the clock it was
// given, within one process, across a change of second, day and UTC offset.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/harness/terminal_harness.h"

namespace {

const std::string Probe = std::string(TEST_PROGRAM_DIR) + "/clock_probe";

std::string FakeTimeLibrary() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
        if (std::ifstream(path)) return path;
    return "";
}

struct ClockStep {
    const char* fakeTime;  // what the clock is set to before the reading
    const char* shown;     // the reading's day, time and date
};

TEST(RealClock, EachReadingFollowsTheClock) {
    const std::string library = FakeTimeLibrary();
    ASSERT_FALSE(library.empty()) << "libfaketime is missing: run scripts/install-deps.sh";
    const std::string clockFile = testing::TempDir() + "clock_probe_faketime.rc";
    // The clock stands at each time given. Europe/Berlin leaves 02:00-03:00
    // out on 2024-03-31; the last step sets the clock back.
    const ClockStep steps[] = {
        {"2024-03-01 23:59:58", "day 19783 23:59:58 2024-03-01 weekday 5"},
        {"2024-03-01 23:59:59", "day 19783 23:59:59 2024-03-01 weekday 5"},
        {"2024-03-02 00:00:01", "day 19784 00:00:01 2024-03-02 weekday 6"},
        {"2024-03-31 01:59:30", "day 19813 01:59:30 2024-03-31 weekday 0"},
        {"2024-03-31 03:00:30", "day 19813 03:00:30 2024-03-31 weekday 0"},
        {"2024-03-01 12:00:00", "day 19783 12:00:00 2024-03-01 weekday 5"},
    };
    std::ofstream(clockFile) << steps[0].fakeTime << "\n";
    PtyProgram probe({.path = Probe,
                      .environment = {{"LD_PRELOAD", library},
                                      {"TZ", "Europe/Berlin"},
                                      {"FAKETIME_TIMESTAMP_FILE", clockFile},
                                      {"FAKETIME_NO_CACHE", "1"},
                                      {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}}});
    int number = 0;
    for (const ClockStep& step : steps) {
        std::ofstream(clockFile) << step.fakeTime << "\n";
        const std::string name = std::to_string(++number);
        probe.Type(name + "\r");
        EXPECT_TRUE(probe.WaitForText("reading " + name + ": " + step.shown)) << step.fakeTime;
    }
}

}  // namespace
