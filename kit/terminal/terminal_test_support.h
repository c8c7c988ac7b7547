#pragma once
// What the output tests share: a session on the two local windows, a look at
// the local cells, and a caller on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_test_line.h"
#include "kit/session/door_startup.h"
#include "kit/session/session_state.h"
#include "tests/support/fake_clock.h"

namespace terminal_test {

constexpr int16_t CallerPort = 1;
constexpr int32_t Today = 20000;
constexpr double Noon = 12 * 3600.0;

struct LocalCell {
    char character;
    int attribute;
};

inline LocalCell CellAt(int row, int column) {
    const uint8_t* cell = VideoMemory() + ((row - 1) * ScreenColumns + (column - 1)) * 2;
    return {static_cast<char>(cell[0]), cell[1]};
}

// The characters of a row of the local screen, trailing blanks cut.
inline std::string LocalRow(int row) {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column) text += CellAt(row, column).character;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline std::pair<int, int> LocalCursor() {
    int row = 0, column = 0;
    WindowGetCursor(1, row, column);
    return {row, column};
}

// A local session as start-up leaves it, an hour left on the clock.
inline void StartLocalSession() {
    LocalTerminalDisable();
    Session = SessionState{};
    SetSessionDefaults();
    SetFakeTime(Noon, Today);
    Session.CallStartDay = Today;
    Session.LogoffMinute = 12 * 60 + 60;
    Session.BaudRate = 1;
    Session.GraphicsMode = 1;
    Session.CurrentFg = 7;
    Session.GoodbyeColor1 = -1;
    DefineLocalWindows();
    for (int window : {2, 1}) {
        WindowSetAttribute(window, 0x07);
        WindowClear(window);
    }
}

// A caller on a pseudo-terminal: the test reads what the door sends and
// types the caller's keys, or answers a prompt when its text appears.
class Caller {
public:
    Caller() {
        ComUseLine(pty_.path);
        opened_ = ComOpen(CallerPort, 2400, 0, 1, 8);
        Session.BaudRate = 2400;
        Session.CommPort = CallerPort;
        reader_ = std::thread([this] { ReadLine(); });
    }
    ~Caller() {
        StopReading();
        Session.BaudRate = 1;
        ComClose(CallerPort);
    }
    bool Opened() const { return opened_ == 0; }

    void Type(const std::string& keys) { pty_.SendToLine(keys); }

    // Types keys each time the text appears in what the door sent.
    void AnswerWhenShown(const std::string& text, const std::string& keys) {
        std::lock_guard lock(guard_);
        trigger_ = text;
        reply_ = keys;
    }

    // What the door sent since the last call: the test sends a marker
    // behind it and waits until the marker came through.
    std::string NewBytes() {
        const std::string marker = "<" + std::to_string(++markers_) + ">";
        ComWrite(CallerPort, marker);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            {
                std::lock_guard lock(guard_);
                const size_t at = received_.find(marker, consumed_);
                if (at != std::string::npos) {
                    std::string text = received_.substr(consumed_, at - consumed_);
                    consumed_ = at + marker.size();
                    return text;
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the line did not pass the marker on";
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void HangUp() {
        StopReading();
        pty_.HangUp();
    }

private:
    void StopReading() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }

    void ReadLine() {
        while (!stop_) {
            pollfd in{pty_.master, POLLIN, 0};
            if (poll(&in, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(pty_.master, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::string reply;
            {
                std::lock_guard lock(guard_);
                received_.append(buffer, static_cast<size_t>(n));
                if (!trigger_.empty()) {
                    const size_t found = received_.find(trigger_, searchFrom_);
                    if (found != std::string::npos) {
                        searchFrom_ = found + trigger_.size();
                        reply = reply_;
                    }
                }
            }
            if (!reply.empty()) pty_.SendToLine(reply);
        }
    }

    TestPty pty_;
    int16_t opened_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex guard_;
    std::string received_;
    std::string trigger_;
    std::string reply_;
    size_t searchFrom_ = 0;
    size_t consumed_ = 0;
    int markers_ = 0;
};

}  // namespace terminal_test
