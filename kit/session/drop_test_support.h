#pragma once
// Shared by the drop-file unit tests: a scratch directory for the drop file,
// the fixtures beside this header, a known clock and the local screen's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_ports.h"
#include "kit/session/drop_file_lines.h"
#include "kit/session/session_state.h"
#include "tests/support/fake_clock.h"

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name) {
    return ReadFileBytes((std::filesystem::path(__FILE__).parent_path() / "testdata" / name).string());
}

// The lines of a fixture with one line (counted from 1) replaced.
inline DropFileLines FixtureWithLine(const std::string& name, std::size_t line, const std::string& text) {
    DropFileLines file = SplitDropFileLines(Fixture(name));
    file.lines[line - 1] = text;
    return file;
}

// The characters of the local screen, row after row, so that a message that
// wrapped at the right edge reads as it was written.
inline std::string LocalScreenText() {
    const uint8_t* cells = VideoMemory();
    std::string text;
    for (int cell = 0; cell < ScreenRows * ScreenColumns; ++cell) text += static_cast<char>(cells[cell * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A death test's child shows what the local screen held when the program ended.
inline void PrintLocalScreenAtExit() {
    std::atexit([] { std::fputs(LocalScreenText().c_str(), stderr); });
}

constexpr double TenThirty = 10 * 3600 + 30 * 60 + 15;  // minute 630
constexpr double TenFifty = 10 * 3600 + 50 * 60;         // minute 650
constexpr int32_t CallDay = 20000;

class DropFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The serial driver's thread may be running: death tests start afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        LocalTerminalDisable();
        WindowDefine(1, 0, 1, 1, 23, 80);
        WindowClear(1);
        Session = SessionState{};
        Session.SysopFirstName = "PAT";
        Session.SysopLastName = "SYSOP";
        Session.LocalWindow = 1;
        SetFakeTime(TenThirty, CallDay);
        char pattern[] = "/tmp/dropfile_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        // The ports a test opened close with it: the next one finds both slots free.
        DriverShutdown();
    }

    // Puts the bytes into the drop file that the session names.
    void PlaceDropFile(const std::string& name, const std::string& bytes) {
        Session.DropFilePath = directory_ + "/" + name;
        WriteFileBytes(Session.DropFilePath, bytes);
    }
    std::string DropFileNow() const { return ReadFileBytes(Session.DropFilePath); }

    std::string directory_;
};
