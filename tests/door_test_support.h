#pragma once
// Runs the real tarvell in local mode in its own scratch directory, with a
// configuration file and a list file written by the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace door_test {

// What the screen shows for the line-drawing bytes of code page 437.
inline const std::string Dash = "\u2500";      // 0xC4
inline const std::string CornerLeft = "\u250C";   // 0xDA
inline const std::string CornerRight = "\u2510";  // 0xBF

inline std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

inline std::string Field(const std::string& value, std::size_t width) {
    std::string field = value.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// One 104-byte list record.
struct Entry {
    std::string name, phone = "555-0100", baud = "2400", software = "MAX", comments = "", enteredBy = "SOMEONE ELSE";

    std::string Bytes() const {
        return Field(name, 25) + Field(phone, 12) + Field(baud, 4) + Field(software, 5) + Field(comments, 28) +
               Field(enteredBy, 30);
    }
};

constexpr const char* SysopName = "ADA QUILL";
constexpr const char* CallerName = "JOHN CALLER";
constexpr const char* MenuPrompt = "                          Select =>";
constexpr const char* PausePrompt = "Press [ENTER] to continue.";

class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "door-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        WriteFile("door.cfg", "/bbs/node1/DOOR.SYS\r\nHarbour Light BBS\r\nAda\r\nQuill\r\n");
    }
    void TearDown() override {
        door_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void WriteList(const std::vector<Entry>& entries) const {
        std::string bytes;
        for (const Entry& entry : entries) bytes += entry.Bytes();
        WriteFile("tarvell.dat", bytes);
    }
    static std::vector<Entry> Named(const std::vector<std::string>& names) {
        std::vector<Entry> entries;
        for (const std::string& name : names) entries.push_back({.name = name});
        return entries;
    }
    static std::vector<Entry> Numbered(int count) {
        std::vector<Entry> entries;
        for (int i = 1; i <= count; ++i) entries.push_back({.name = "Board " + std::to_string(i)});
        return entries;
    }
    // The 25-character names of the list file, in order.
    std::vector<std::string> ListNames() const {
        const std::string bytes = ReadFile("tarvell.dat");
        std::vector<std::string> names;
        for (std::size_t at = 0; at + 104 <= bytes.size(); at += 104) names.push_back(bytes.substr(at, 25));
        return names;
    }

    PtyProgram& Start(std::vector<std::string> arguments = {"door.cfg", "LOCAL"}, CallerLine* callerLine = nullptr) {
        std::string path = TARVELL_BINARY;
        if (!launcher_.empty()) {
            arguments.insert(arguments.begin(), path);
            arguments.insert(arguments.begin(), launcher_.begin() + 1, launcher_.end());
            path = launcher_.front();
        }
        door_ = std::make_unique<PtyProgram>(ProgramOptions{.path = path,
                                                            .arguments = std::move(arguments),
                                                            .workingDirectory = dir_.string(),
                                                            .callerLine = callerLine});
        return *door_;
    }
    // The door started from now on runs as another user (uid and gid 65534),
    // in its directory, which that user may then write. Only root can do it.
    void RunAsOtherUser() {
        std::filesystem::permissions(dir_, std::filesystem::perms::all);
        launcher_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }

    // Starts the door, logs in and waits for the main menu.
    PtyProgram& LogIn(const std::string& name = CallerName) {
        PtyProgram& door = Start();
        EXPECT_TRUE(door.WaitForText("Please enter your full complete name?"));
        door.Type(name + "\r");
        EXPECT_TRUE(door.WaitForText("Do you want ANSI graphics (Y/N)?"));
        door.Type("y\r");
        EXPECT_TRUE(door.WaitForText("Select =>"));
        return door;
    }

    // Types an answer and Enter.
    void Answer(const std::string& text) { door_->Type(text + "\r"); }
    TerminalScreen& Screen() { return door_->Screen(); }

    // Waits until the main menu shows its prompt with nothing typed behind it.
    bool WaitForMenu(double seconds = 10) {
        if (Screen().WaitUntil([&] { return RowOf(MenuPrompt) != 0 && Screen().Row(RowOf(MenuPrompt)) == MenuPrompt; },
                               seconds))
            return true;
        ADD_FAILURE() << "no fresh main menu:\n" << Screen().Text();
        return false;
    }

    // Types a menu answer, waits for its echo, then presses Enter, so that a
    // menu drawn again afterwards cannot be mistaken for the one before.
    void ChooseFromMenu(const std::string& choice) {
        door_->Type(choice);
        // The prompt ends in a blank; the cursor shows typed blanks too.
        const int column = static_cast<int>(std::string(MenuPrompt).size() + 1 + choice.size()) + 1;
        EXPECT_TRUE(Screen().WaitUntil([&] { return Screen().Cursor().second == column; }, 10))
            << "the answer '" << choice << "' was not echoed:\n" << Screen().Text();
        door_->Type("\r");
    }

    // The row on which text first appears, 0 when it does not.
    int RowOf(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (Screen().Row(row).find(text) != std::string::npos) return row;
        return 0;
    }
    int Occurrences(const std::string& text) {
        const std::string all = Screen().Text();
        int count = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
        return count;
    }

    // The screen as it was just before the program left the alternate screen
    // at its end (the sysop's terminal then shows what it showed before).
    std::unique_ptr<TerminalScreen> LastDoorScreen() {
        const std::string received = Screen().Received();
        const std::size_t leave = received.rfind("\x1b[?1049l");
        auto last = std::make_unique<TerminalScreen>();
        last->Feed(received.substr(0, leave));
        return last;
    }

    // Quits with "5" and checks the clean end.
    void QuitDoor() {
        Answer("5");
        const ExitStatus end = door_->WaitForExit(15);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0);
        EXPECT_NE(LastDoorScreen()->Text().find("Thanks for using Tarvell"), std::string::npos);
    }

private:
    std::filesystem::path dir_;
    std::vector<std::string> launcher_;  // the command the door runs through; empty: none
    std::unique_ptr<PtyProgram> door_;
};

}  // namespace door_test
