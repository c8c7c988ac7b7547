#pragma once
// A remote call as the sysop watches it: the door on the pseudo-terminal of
// the local screen, the caller on a second line, a DOOR.SYS that names the
// caller, and the door at its main menu on both screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace sysop_call {

namespace fs = std::filesystem;

inline const char* const CallerName = "ANNA LINDQVIST";
inline const char* const BoardName = "Harbour Lights";
inline const char* const MenuPrompt = "Select =>";  // rows are read without trailing blanks
inline const char* const FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// A bright colour may be shown as bold on its dark form.
inline int PcForeground(const ScreenCell& cell) {
    return cell.bold && cell.foreground >= 0 && cell.foreground < 8 ? cell.foreground + 8 : cell.foreground;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<std::string> FileLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The 31 lines of the board's DOOR.SYS for a caller on COM1 with 60 minutes.
inline std::string DoorSys() {
    const char* lines[] = {"COM1:", "2400", "8", "1", "N", "Y", "N", "N", "N", CallerName,
                           "Oslo, Norway", "22-123456", "22-654321", "SECRET", "20", "7",
                           "01/02/26", "3600", "60", "GR", "23", "N", "1,2,3", "1", "12/31/26",
                           "42", "Z", "0", "0", "0", "0"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

struct CallOptions {
    CallerLine::Kind line = CallerLine::Kind::Pty;
    std::vector<std::pair<std::string, std::string>> environment = {};
    int rows = 25, columns = 80;  // the sysop's terminal
    bool withoutTerminal = false;  // the door gets no sysop terminal
};

class SysopCall : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("sysop_call." + std::to_string(getpid()) + "." +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "DOOR.SYS", std::ios::binary) << DoorSys();
        std::ofstream(dir / "door.cfg", std::ios::binary)
            << (dir / "DOOR.SYS").string() << "\r\n" << BoardName << "\r\nMira\r\nVale\r\n";
    }
    void TearDown() override {
        door.reset();
        caller.reset();
        fs::remove_all(dir);
    }

    // Starts the door and waits for its menu on both screens.
    bool StartCall(const CallOptions& options = {}) {
        caller = std::make_unique<CallerLine>(options.line);
        std::vector<std::pair<std::string, std::string>> environment = options.environment;
        // libfaketime comes first in the preload list; AddressSanitizer would refuse that.
        environment.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
        door = std::make_unique<PtyProgram>(ProgramOptions{.path = TARVELL_BINARY,
                                                           .arguments = {(dir / "door.cfg").string(), caller->LineOption()},
                                                           .environment = environment,
                                                           .workingDirectory = dir.string(),
                                                           .callerLine = caller.get(),
                                                           .rows = options.rows,
                                                           .columns = options.columns,
                                                           .withoutTerminal = options.withoutTerminal});
        if (options.withoutTerminal) return door->Started() && Caller().WaitForText(MenuPrompt);
        return door->Started() && door->WaitForText(MenuPrompt) && Caller().WaitForText(MenuPrompt);
    }

    // A shell script for $SHELL; the body runs in the door's directory.
    std::string ShellScript(const std::string& body) const {
        const fs::path script = dir / "sysop-shell.sh";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

    // Waits for a file the door or a script makes.
    bool WaitForFile(const fs::path& path, double seconds = 10) {
        return Local().WaitUntil([&] { return fs::exists(path); }, seconds);
    }

    TerminalScreen& Local() { return door->Screen(); }
    TerminalScreen& Caller() { return caller->Screen(); }

    // Row (from 1) whose text contains what, or 0.
    static int RowWith(const TerminalScreen& screen, const std::string& what) {
        for (int row = 1; row <= screen.Rows(); ++row)
            if (screen.Row(row).find(what) != std::string::npos) return row;
        return 0;
    }
    static int LastRowWith(const TerminalScreen& screen, const std::string& what) {
        for (int row = screen.Rows(); row >= 1; --row)
            if (screen.Row(row).find(what) != std::string::npos) return row;
        return 0;
    }

    fs::path dir;
    std::unique_ptr<CallerLine> caller;
    std::unique_ptr<PtyProgram> door;
};

}  // namespace sysop_call
