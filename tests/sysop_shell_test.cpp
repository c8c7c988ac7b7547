// The sysop's shell during a remote call: the caller waits on the line, the
// screen is kept in PV40.BSV while the shell runs and comes back afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "listfile/cp437.h"
#include "tests/sysop_call.h"

namespace {

using namespace sysop_call;

constexpr const char* WaitMessage = "Sysop has exited to DOS, please wait...";
constexpr const char* BackMessage = "Thank you for waiting!";

// Cells as the sysop's terminal shows them, for comparing screens.
struct ShownCell {
    char32_t character;
    int foreground, background;
    bool operator==(const ShownCell&) const = default;
};
using ShownRows = std::vector<std::vector<ShownCell>>;

ShownRows Shown(const TerminalScreen& screen, int rows) {
    ShownRows shown(rows);
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= 80; ++column) {
            const ScreenCell cell = screen.Cell(row, column);
            shown[row - 1].push_back({cell.character == 0 ? U' ' : cell.character, PcForeground(cell), cell.background});
        }
    return shown;
}

// The cells of a screen-save image (character byte, attribute byte) as shown.
ShownRows ShownFromImage(const std::string& image, int rows) {
    ShownRows shown(rows);
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= 80; ++column) {
            const size_t offset = 7 + 2 * ((row - 1) * 80 + (column - 1));
            const auto character = static_cast<unsigned char>(image[offset]);
            const auto attribute = static_cast<unsigned char>(image[offset + 1]);
            const char32_t glyph = Cp437Glyphs[character];
            shown[row - 1].push_back({glyph == 0xA0 ? U' ' : glyph, attribute & 0x0F, (attribute >> 4) & 0x07});
        }
    return shown;
}

// First row where two screens differ, or 0.
int FirstDifferentRow(const ShownRows& a, const ShownRows& b) {
    for (size_t row = 0; row < a.size() && row < b.size(); ++row)
        if (a[row] != b[row]) return static_cast<int>(row) + 1;
    return a.size() == b.size() ? 0 : static_cast<int>(std::min(a.size(), b.size())) + 1;
}

bool Canonical(const termios& settings) { return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO); }

class SysopShell : public SysopCall {
protected:
    // The shell the sysop gets: it does what body says, tells the test it
    // runs and stays until the test lets it go.
    std::string Shell(const std::string& body) const {
        return ShellScript(body +
                           "\ntouch shell-started\n"
                           "i=0; while [ ! -e shell-may-end ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
    }
    void LetShellEnd() { std::ofstream(dir / "shell-may-end") << ""; }

    // The board ends the door, or the caller hangs up, while the sysop is in
    // a shell that would run for minutes: the call ends at once, its end
    // logged, and the shell is hung up on.
    void EndDuringTheShell(const std::function<void()>& end, const std::string& reason) {
        const std::string shell = ShellScript(
            "echo $$ > shell-pid\ntouch shell-started\n"
            "i=0; while [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\ntouch shell-ran-out");
        ASSERT_TRUE(StartCall({.line = CallerLine::Kind::Socket, .environment = {{"SHELL", shell}}}));
        door->Press(Key::F5);
        ASSERT_TRUE(WaitForFile(dir / "shell-started"));
        end();
        const ExitStatus exit = door->WaitForExit(EndPatience);
        ASSERT_TRUE(exit.exited) << "the door waited for the shell";
        EXPECT_EQ(exit.code, 0);
        const std::vector<std::string> log = FileLines(dir / "tarvell.log");
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log.back().ends_with("call end: " + reason + ", 0 minutes used")) << log.back();
        const pid_t shellPid = std::stoi(ReadFile(dir / "shell-pid"));
        EXPECT_TRUE(Local().WaitUntil([&] { return kill(shellPid, 0) != 0; }, EndPatience)) << "the shell runs on";
        EXPECT_FALSE(fs::exists(dir / "shell-ran-out"));
    }
    static constexpr double EndPatience = 30;
};

TEST_F(SysopShell, CallerWaitsWhileTheScreenIsKeptInTheSaveFile) {
    const std::string body =
        "cp PV40.BSV PV40.copy\n"
        "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ \"$n\" -gt 2 ] && readlink \"$fd\"; done > fds.txt\n"
        "[ -t 0 ] && [ -t 1 ] && echo terminal > where.txt";
    ASSERT_TRUE(StartCall({.line = CallerLine::Kind::Socket, .environment = {{"SHELL", Shell(body)}}}));
    const int promptRow = RowWith(Local(), MenuPrompt);
    ASSERT_GT(promptRow, 0);
    const ShownRows before = Shown(Local(), promptRow);

    door->Press(Key::F5);
    ASSERT_TRUE(WaitForFile(dir / "shell-started"));
    // While the shell runs: the caller reads the first message only, the
    // sysop's terminal is back in its normal mode on its normal screen.
    EXPECT_TRUE(Caller().WaitForText(WaitMessage));
    EXPECT_EQ(Caller().Text().find(BackMessage), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "PV40.BSV"));
    EXPECT_TRUE(Local().WaitUntil([&] { return !Local().AlternateScreen(); }, 5));
    EXPECT_TRUE(Canonical(door->TerminalSettings()));
    LetShellEnd();

    EXPECT_TRUE(Caller().WaitForText(BackMessage));
    EXPECT_TRUE(door->WaitForText(BackMessage));
    EXPECT_TRUE(Local().AlternateScreen());
    EXPECT_FALSE(Canonical(door->TerminalSettings()));
    EXPECT_FALSE(fs::exists(dir / "PV40.BSV"));
    EXPECT_EQ(ReadFile(dir / "where.txt"), "terminal\n");
    const std::string fds = ReadFile(dir / "fds.txt");
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << "the shell holds the caller's line: " << fds;

    // The file held the screen as it stood with the first message on it.
    const std::string image = ReadFile(dir / "PV40.copy");
    ASSERT_EQ(image.size(), 4007u);
    EXPECT_EQ(image.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    const int waitRow = RowWith(Local(), WaitMessage);
    ASSERT_GT(waitRow, promptRow);
    EXPECT_EQ(FirstDifferentRow(ShownFromImage(image, promptRow), before), 0);
    const ShownRows restored = Shown(Local(), waitRow);
    EXPECT_EQ(FirstDifferentRow(ShownFromImage(image, waitRow), restored), 0) << Local().Text();
    EXPECT_EQ(restored[waitRow - 1][0].foreground, 11);
    // The status line came back with it (its clock may have moved on).
    EXPECT_EQ(Shown(Local(), 24)[23], ShownFromImage(image, 24)[23]);

    // The caller is still in the call.
    caller->Type("1\r");
    EXPECT_TRUE(Caller().WaitForText("Type BBS Name to Search for"));
}

// When the save file cannot be written or read, the shell still runs and the
// screen comes back from memory; a file the shell changed is what comes back.
TEST_F(SysopShell, ScreenComesBackWhateverHappensToTheSaveFile) {
    const struct {
        const char* what;
        const char* body;
        bool blockFile;     // a directory stands where the file would be written
        char32_t topLeft;   // the restored screen's first cell
    } cases[] = {
        {"file removed by the shell", "rm -f PV40.BSV", false, U' '},
        {"file cannot be written", "", true, U' '},
        {"file changed by the shell", "printf Z | dd of=PV40.BSV bs=1 seek=7 conv=notrunc 2>/dev/null", false, U'Z'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "PV40.BSV");
        fs::remove(dir / "shell-started");
        fs::remove(dir / "shell-may-end");
        if (c.blockFile) fs::create_directory(dir / "PV40.BSV");
        ASSERT_TRUE(StartCall({.environment = {{"SHELL", Shell(c.body)}}}));
        const int promptRow = RowWith(Local(), MenuPrompt);
        ShownRows before = Shown(Local(), promptRow);
        ASSERT_EQ(before[0][0].character, U' ');
        door->Press(Key::F5);
        ASSERT_TRUE(WaitForFile(dir / "shell-started"));
        LetShellEnd();
        EXPECT_TRUE(door->WaitForText(BackMessage));
        EXPECT_TRUE(Caller().WaitForText(BackMessage));
        before[0][0].character = c.topLeft;
        EXPECT_EQ(FirstDifferentRow(Shown(Local(), promptRow), before), 0) << Local().Text();
        EXPECT_EQ(fs::is_directory(dir / "PV40.BSV"), c.blockFile);
        if (!c.blockFile) {
            EXPECT_FALSE(fs::exists(dir / "PV40.BSV"));
        }
        door.reset();
        caller.reset();
    }
}

// A real interactive shell: the sysop types into it on the local terminal,
// leaves it with exit, and the door has its terminal back.
TEST_F(SysopShell, SysopTypesIntoAnInteractiveShell) {
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        if (!fs::exists(shell)) continue;
        SCOPED_TRACE(shell);
        fs::remove(dir / "typed");
        ASSERT_TRUE(StartCall({.environment = {{"SHELL", shell}}}));
        door->Press(Key::F5);
        ASSERT_TRUE(Local().WaitUntil([&] { return !Local().AlternateScreen(); }, 5));
        Local().WaitForQuiet(0.5);  // the shell's prompt
        door->Type("touch typed; exit\r");
        EXPECT_TRUE(Caller().WaitForText(BackMessage));
        EXPECT_TRUE(door->WaitForText(BackMessage));
        EXPECT_TRUE(fs::exists(dir / "typed"));
        // The door reads its keys again: F3 reaches the status line.
        door->Press(Key::F3);
        EXPECT_TRUE(Local().WaitUntil([&] { return Local().Row(24).find("(P)") != std::string::npos; }, 5))
            << Local().Row(24);
        door.reset();
        caller.reset();
    }
}

TEST_F(SysopShell, ShellDuringAChatComesBackIntoTheChat) {
    ASSERT_TRUE(StartCall({.environment = {{"SHELL", ShellScript("true")}}}));
    door->Press(Key::F10);
    ASSERT_TRUE(Caller().WaitForText("Sysop started chat at "));
    door->Type("hi");
    ASSERT_TRUE(Caller().WaitForText("Mira Vale. hi"));
    door->Press(Key::F5);
    ASSERT_TRUE(Caller().WaitForText(BackMessage));
    ASSERT_TRUE(door->WaitForText(BackMessage));
    // Still chatting: keys from both sides are chat text, ESC ends the chat.
    door->Type("back");
    caller->Type("ok");
    EXPECT_TRUE(Caller().WaitForText("backok"));
    EXPECT_TRUE(door->WaitForText("backok"));
    door->Press(Key::Escape);
    EXPECT_TRUE(Caller().WaitForText("Sysop ended chat at "));
    EXPECT_TRUE(Caller().WaitUntil([&] { return LastRowWith(Caller(), MenuPrompt) > RowWith(Caller(), "backok"); }, 5));
}

TEST_F(SysopShell, TheBoardsSigtermDuringTheShellEndsTheCall) {
    EndDuringTheShell([&] { door->Signal(SIGTERM); }, "ended by SIGTERM");
}

TEST_F(SysopShell, AHangUpDuringTheShellEndsTheCall) {
    EndDuringTheShell([&] { caller->Close(); }, "carrier lost");
}

// Ctrl-C typed into the shell is the shell's alone: the shell has the
// terminal's foreground to itself, and the call goes on.
TEST_F(SysopShell, CtrlCInTheShellReachesOnlyTheShell) {
    const std::string shell = Shell("trap 'echo got-int > int.txt' INT");
    ASSERT_TRUE(StartCall({.line = CallerLine::Kind::Socket, .environment = {{"SHELL", shell}}}));
    door->Press(Key::F5);
    ASSERT_TRUE(WaitForFile(dir / "shell-started"));
    door->Type("\x03");
    ASSERT_TRUE(WaitForFile(dir / "int.txt"));
    LetShellEnd();
    EXPECT_TRUE(Caller().WaitForText(BackMessage));
    caller->Type("1\r");
    EXPECT_TRUE(Caller().WaitForText("Type BBS Name to Search for"));
}

TEST_F(SysopShell, ShellThatCannotStartLeavesTheCallAsItWas) {
    ASSERT_TRUE(StartCall({.environment = {{"SHELL", (dir / "no-such-shell").string()}}}));
    const int promptRow = RowWith(Local(), MenuPrompt);
    const ShownRows before = Shown(Local(), promptRow);
    door->Press(Key::F5);
    EXPECT_TRUE(Caller().WaitForText(BackMessage));
    EXPECT_TRUE(door->WaitForText(BackMessage));
    EXPECT_EQ(FirstDifferentRow(Shown(Local(), promptRow), before), 0);
    EXPECT_FALSE(fs::exists(dir / "PV40.BSV"));
    caller->Type("1\r");
    EXPECT_TRUE(Caller().WaitForText("Type BBS Name to Search for"));
}

}  // namespace
