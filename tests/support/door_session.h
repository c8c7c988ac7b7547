#pragma once
// Test helpers for kit tests that run a door session in-process: the local
// screen's windows, the session's start values, the screen read back from the
// cell array, and a caller on a socket pair.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/console/console.h"
#include "driver/serial/serial_driver.h"
#include "driver/system/wakeup.h"
#include "kit/session/session_state.h"
#include "kit/terminal/comm_port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/local_test_session.h"

namespace door_test {

constexpr int32_t Today = 20000;

// The windows and start values that start-up and a local log-in leave.
inline void StartLocalSession() {
    SetFakeTime(12 * 3600, Today);
    StartLocalTestSession("JOHN DOE", 60);
}

// Screen row (1-25) as text, trailing blanks cut.
inline std::string ScreenRow(int row) {
    const uint8_t* cells = VideoMemory() + (row - 1) * ScreenColumns * 2;
    std::string text;
    for (int column = 0; column < ScreenColumns; ++column) text += static_cast<char>(cells[column * 2]);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline int CellAttribute(int row, int column) {
    return VideoMemory()[((row - 1) * ScreenColumns + column - 1) * 2 + 1];
}

// The whole screen, one "|row|" a line, for matching in death tests.
inline std::string ScreenText() {
    std::string text;
    for (int row = 1; row <= ScreenRows; ++row) text += "|" + ScreenRow(row) + "|\n";
    return text;
}

// Registers a dump of the screen to stderr when the program ends, so that a
// death test can match what the sysop saw.
inline void DumpScreenAtExit() {
    std::atexit([] { std::fputs(ScreenText().c_str(), stderr); });
}

// Moves the fake clock through the given (seconds, day) times from a second
// thread, pausing between the steps and waking a waiting foreground after each.
inline std::thread StepClock(std::vector<std::pair<double, int32_t>> times, int pauseMs = 100) {
    return std::thread([times = std::move(times), pauseMs] {
        for (const auto& [seconds, day] : times) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            SetFakeTime(seconds, day);
            SignalWakeup();
        }
    });
}

// A caller on the other end of a socket pair, on port 1 of a remote session.
class CallerLine {
public:
    CallerLine() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
        peer_ = ends[0];
        OpenRemoteTestSession("FD:" + std::to_string(ends[1]));
    }
    ~CallerLine() { HangUp(); }

    void Type(const std::string& keys) {
        if (write(peer_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
    }

    // What the caller received, read until it holds expected or the line
    // stays quiet for quietMs.
    std::string Received(const std::string& expected = "", int quietMs = 200) {
        while (expected.empty() || received_.find(expected) == std::string::npos) {
            pollfd waiting{peer_, POLLIN, 0};
            if (poll(&waiting, 1, quietMs) <= 0) break;
            char buffer[4096];
            const ssize_t got = read(peer_, buffer, sizeof buffer);
            if (got <= 0) break;
            received_.append(buffer, static_cast<size_t>(got));
        }
        std::string all = std::move(received_);
        received_.clear();
        return all;
    }

    void HangUp() {
        if (peer_ >= 0) close(peer_);
        peer_ = -1;
    }

private:
    int peer_ = -1;
    std::string received_;
};

// Waits (up to two seconds) until the serial driver has seen the caller hang up.
inline void AwaitLostCarrier() {
    std::array<int16_t, 8> bits{};
    for (int turn = 0; turn < 200; ++turn) {
        ComModemStatus(1, bits);
        if (bits[7] == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace door_test
