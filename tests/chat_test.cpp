// The sysop's chat in a real program: the sysop on the pseudo-terminal of the
// local screen, the caller on a socket pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/harness/terminal_harness.h"

namespace {

const std::string Probe = std::string(TEST_PROGRAM_DIR) + "/input_probe";

// A bright colour may be shown as bold on its dark form.
int PcForeground(const ScreenCell& cell) {
    return cell.bold && cell.foreground >= 0 && cell.foreground < 8 ? cell.foreground + 8 : cell.foreground;
}

std::string FakeTimeLibrary() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
        if (std::ifstream(path)) return path;
    return "";
}

TEST(ChatProgram, SysopBreaksInAndTheHalfTypedAnswerComesBack) {
    CallerLine caller(CallerLine::Kind::Socket);
    PtyProgram door({.path = Probe, .arguments = {caller.LineOption()}, .callerLine = &caller});
    ASSERT_TRUE(door.WaitForText("Choice?"));
    caller.Type("ab");
    ASSERT_TRUE(door.WaitForText("Choice? ab"));
    door.Press(Key::F10);
    ASSERT_TRUE(door.WaitForText("Hello, JOHN DOE. This is SAM SYSOP."));
    ASSERT_TRUE(caller.Screen().WaitForText("Hello, JOHN DOE. This is SAM SYSOP."));
    caller.Type("hi");
    ASSERT_TRUE(door.WaitForText("SAM SYSOP. hi"));
    door.Type("yo");
    ASSERT_TRUE(caller.Screen().WaitForText("SAM SYSOP. hiyo"));
    ASSERT_TRUE(door.WaitForText("SAM SYSOP. hiyo"));
    // The caller's keys in the input colour, the sysop's in light green, on both screens.
    for (TerminalScreen* screen : {&door.Screen(), &caller.Screen()}) {
        const std::string text = screen->Text();
        const size_t at = text.find("SAM SYSOP. hiyo");
        ASSERT_NE(at, std::string::npos);
        int row = 1;
        for (size_t i = 0; i < at; ++i) row += text[i] == '\n';
        EXPECT_EQ(PcForeground(screen->Cell(row, 37)), 11);
        EXPECT_EQ(PcForeground(screen->Cell(row, 39)), 10);
    }
    caller.Press(Key::Escape);  // the caller's ESC is an ordinary key
    caller.Type("!");
    ASSERT_TRUE(door.WaitForText("hiyo!"));  // the local screen drops the lone ESC
    door.Press(Key::Escape);
    ASSERT_TRUE(door.WaitForText("Sysop ended chat at"));
    ASSERT_TRUE(caller.Screen().WaitForText("Choice? ab"));
    caller.Type("c\r");
    ASSERT_TRUE(door.WaitForText("Answer [abc] credit 0"));
    caller.Type("y");
    const ExitStatus end = door.WaitForExit();
    EXPECT_TRUE(end.exited && end.code == 0);
}

TEST(ChatProgram, TheCallersFunctionKeyBytesStartNothing) {
    CallerLine caller(CallerLine::Kind::Socket);
    PtyProgram door({.path = Probe, .arguments = {caller.LineOption()}, .callerLine = &caller});
    ASSERT_TRUE(door.WaitForText("Choice?"));
    caller.Press(Key::F10);
    caller.Press(Key::F5);
    caller.Type(std::string("\0D\0?", 4));
    caller.Type("x\r");
    ASSERT_TRUE(door.WaitForText("Answer ["));
    EXPECT_EQ(door.Screen().Text().find("Sysop started chat"), std::string::npos);
    EXPECT_EQ(door.Screen().Text().find("exited to DOS"), std::string::npos);
    EXPECT_NE(door.Screen().Text().find("D?x] credit 0"), std::string::npos) << door.Screen().Text();
    caller.Type("y");
    EXPECT_TRUE(door.WaitForExit().exited);
}

// Under libfaketime: the chat starts at 23:58 and ends at 00:03 next day.
TEST(ChatProgram, ChatAcrossMidnightCreditsItsMinutes) {
    const std::string library = FakeTimeLibrary();
    ASSERT_FALSE(library.empty()) << "libfaketime is missing: run scripts/install-deps.sh";
    // A file of this test's own; a new time replaces it whole, since the door
    // may read it at any moment.
    const std::string clockFile = testing::TempDir() + "chat_faketime." + std::to_string(getpid()) + ".rc";
    auto setClock = [&](const char* time) {
        const std::string next = clockFile + ".new";
        std::ofstream(next) << time << "\n";
        ASSERT_EQ(std::rename(next.c_str(), clockFile.c_str()), 0);
    };
    setClock("@2024-03-01 23:58:00");
    PtyProgram door({.path = Probe,
                     .environment = {{"LD_PRELOAD", library},
                                     {"FAKETIME_TIMESTAMP_FILE", clockFile},
                                     {"FAKETIME_NO_CACHE", "1"},
                                     {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                                     // a sanitized build may run behind the preloaded clock
                                     {"ASAN_OPTIONS", "verify_asan_link_order=0"}}});
    ASSERT_TRUE(door.WaitForText("Choice?"));
    door.Press(Key::F10);
    ASSERT_TRUE(door.WaitForText("Sysop started chat at 23:58"));
    setClock("@2024-03-02 00:03:02");
    door.Type("x");  // a key moves the keyboard deadline on the new day
    ASSERT_TRUE(door.WaitForText("SAM SYSOP. x"));
    door.Press(Key::Escape);
    ASSERT_TRUE(door.WaitForText("Sysop ended chat at 00:03"));
    door.Type("\r");
    ASSERT_TRUE(door.WaitForText("Answer [] credit 5"));
    door.Type("y");
    EXPECT_TRUE(door.WaitForExit().exited);
    std::remove(clockFile.c_str());
}

}  // namespace
