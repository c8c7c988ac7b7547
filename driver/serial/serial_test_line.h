#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// A pseudo-terminal for the driver's tests: the driver opens the slave by its
// path, the test is the caller on the master.
struct TestPty {
    int master = -1;
    int slave = -1;  // the test's own look at the line's settings
    std::string path;

    TestPty() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~TestPty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void HangUp() {
        close(master);
        master = -1;
    }
    termios Settings() const {
        termios settings{};
        tcgetattr(slave, &settings);
        return settings;
    }
    // Everything the line sends until `want` bytes came or a second passed.
    std::string ReadFromLine(size_t want) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
            pollfd in{master, POLLIN, 0};
            if (poll(&in, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    void SendToLine(const std::string& text) const {
        size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = write(master, text.data() + at, text.size() - at);
            if (n > 0) at += static_cast<size_t>(n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Waits up to two seconds for a condition the service thread brings about.
inline bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           cfgetospeed(&a) == cfgetospeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}
