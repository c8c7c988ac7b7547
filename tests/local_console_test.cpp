// The console as the sysop sees it: a test program draws through it in a
// pseudo-terminal, and the screen is read back through libvterm.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/console/console.h"
#include "listfile/cp437.h"
#include "tests/harness/terminal_harness.h"
#include "tests/support/latin1_locale.h"

namespace {

// Starts console_demo in a pseudo-terminal, sends it keys, signals and new window sizes, and
// checks the screen libvterm makes of its output. Most tests first wait for a text the demo
// paints, because input or checks before that would race with its start, and end it with "q" to
// see its exit code. Where the emulated screen cannot tell enough, the raw bytes received or the
// terminal's settings are examined instead. One test compares the screen with a cell array the
// demo saves to a file. The last test needs no demo: it tries the harness's own caller line with
// cat at the other end.
const std::string Demo = std::string(TEST_PROGRAM_DIR) + "/console_demo";

// The process number and the test's name keep runs side by side from sharing a file, as in
// cells1.4711.PaintsWhatTheCellArrayHolds. Call it only from within a running test: outside one,
// GoogleTest has no current test to ask for its name.
std::string TemporaryPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "." + std::to_string(getpid()) + "." + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .string();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Where the terminal shows something else than the cells say; "" when it matches.
std::string Mismatch(const TerminalScreen& screen, const std::string& cells) {
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            // A cell is two bytes, the character and then its attribute, row after row. With 80
            // columns, row 2 column 3 starts at 2 * (80 + 2) = 164. The caller must have checked
            // the size of cells, as nothing here does.
            const size_t offset = 2 * ((row - 1) * ScreenColumns + (column - 1));
            const auto character = static_cast<unsigned char>(cells[offset]);
            const auto attribute = static_cast<unsigned char>(cells[offset + 1]);
            const ScreenCell shown = screen.Cell(row, column);
            // A no-break space may be shown as a plain blank, since the two look the same.
            const bool blank = Cp437Glyphs[character] == U' ' || Cp437Glyphs[character] == 0xA0;
            const bool glyphMatches = shown.character == Cp437Glyphs[character] || (blank && shown.character == U' ');
            // Attribute 0x9E, for example, stands for foreground 14, background 1 and blinking.
            // Bold and reverse must be off, so a bright or swapped colour has to arrive as the
            // colour itself.
            if (!glyphMatches || shown.foreground != (attribute & 0x0F) ||
                shown.background != ((attribute >> 4) & 0x07) || shown.blink != ((attribute & 0x80) != 0) ||
                shown.bold || shown.reverse) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "row %d column %d: cell %02X/%02X, shown U+%04X fg %d bg %d blink %d bold %d",
                              row, column, character, attribute, static_cast<unsigned>(shown.character),
                              shown.foreground, shown.background, shown.blink, shown.bold);
                return text;
            }
        }
    }
    return "";
}

// Compares the flags and control characters one by one, since comparing the whole structures would
// take in any padding bytes too. Line speeds are not compared.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(LocalConsole, DrawsWindowsInTheirColoursOnTheAlternateScreen) {
    PtyProgram demo({.path = Demo});
    ASSERT_TRUE(demo.WaitForText("Console demo ready"));
    ASSERT_TRUE(demo.WaitForRow(25, " Console demo   press q to quit"));
    const TerminalScreen& screen = demo.Screen();
    EXPECT_TRUE(screen.AlternateScreen());
    EXPECT_EQ(screen.Cell(1, 1).foreground, 14);  // ESC[1;33m: bright yellow
    EXPECT_EQ(screen.Cell(1, 1).background, 0);
    // "Console demo " takes 13 columns, so this is the first letter of "ready".
    EXPECT_EQ(screen.Cell(1, 14).foreground, 7);  // after ESC[0m
    const ScreenCell blinking = screen.Cell(2, 1);
    EXPECT_EQ(blinking.foreground, 4);
    EXPECT_EQ(blinking.background, 1);
    EXPECT_TRUE(blinking.blink);
    EXPECT_EQ(screen.Cell(2, 22).foreground, 0);  // ESC[7m on light grey: black on light grey
    EXPECT_EQ(screen.Cell(2, 22).background, 7);
    // Five glyphs of three UTF-8 bytes each make the last 15 bytes. Row() cuts trailing blanks, so
    // the glyphs are the end of the string.
    EXPECT_EQ(screen.Row(2).substr(screen.Row(2).size() - 15), "\u2665\u2666\u2591\u2592\u2588");
    EXPECT_EQ(screen.Cell(25, 2).foreground, 1);  // blue on white status line
    EXPECT_EQ(screen.Cell(25, 2).background, 7);
    demo.Type("q");
    const ExitStatus end = demo.WaitForExit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(demo.Screen().AlternateScreen());
}

// Keys without a character are shown as 0 and a second number, others as one number. Besides
// xterm's sequences the cases hold the Linux console's F5 (ESC [[E), the cursor key form ESC O B,
// letters with Alt, which arrive behind an ESC, and é, two bytes that become the one code page 437
// character 130.
TEST(LocalConsole, DecodesTheKeysATerminalSends) {
    PtyProgram demo({.path = Demo});
    ASSERT_TRUE(demo.WaitForText("Console demo ready"));
    struct Case {
        std::string typed;
        const char* shown;
    } cases[] = {
        {KeySequence(Key::F1), "KEY 0 59"},     {KeySequence(Key::F10), "KEY 0 68"},
        {"\x1b[[E", "KEY 0 63"},                {KeySequence(Key::Up), "KEY 0 72"},
        {"\x1bOB", "KEY 0 80"},                 {"\x1bx", "KEY 0 45"},
        {"\x1bn", "KEY 0 49"},                  {KeySequence(Key::Backspace), "KEY 8"},
        {KeySequence(Key::Enter), "KEY 13"},    {"a", "KEY 97"},
        {KeySequence(Key::Escape), "KEY 27"},   {"\xc3\xa9", "KEY 130"},
    };
    // Each key must be shown before the next is typed. This keeps the lone ESC from being taken
    // together with the bytes after it. The order of the cases matters too: WaitForText is content
    // with part of a row, so "KEY 13" would be found in "KEY 130" if é came before Enter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        demo.Type(c.typed);
        ASSERT_TRUE(demo.WaitForText(c.shown, 1));  // the demo sleeps 5 s at a time: keys must wake it
    }
    // One for each case, so no sequence was split into several keys.
    EXPECT_TRUE(demo.WaitForText("keys read: 12"));
}

// From the sysop's keyboard a byte that starts no UTF-8 character is one key.
// Where the locale names another character set, the screen goes out as code
// page 437 bytes as they stand (a control code as a blank), and every typed
// byte is a key.
TEST(LocalConsole, KeysAndGlyphsFollowTheLocalesCharacterSet) {
    {
        PtyProgram demo({.path = Demo});
        ASSERT_TRUE(demo.WaitForText("Console demo ready"));
        // 0xE9 would open a three-byte UTF-8 character, but x cannot continue one. Both must come
        // out as keys of their own, 233 and 120, with x not swallowed.
        demo.Type("\xe9x");
        EXPECT_TRUE(demo.WaitForText("keys read: 2", 2));
        EXPECT_NE(demo.Screen().Text().find("KEY 233\nKEY 120"), std::string::npos) << demo.Screen().Text();
        demo.Type("q");
        EXPECT_EQ(demo.WaitForExit().code, 0);
    }
    // Declared before the demo and so destroyed after it, as the program finds the locale through
    // this object's directory.
    const Latin1Locale locale;
    PtyProgram demo(
        {.path = Demo, .environment = {{"LC_ALL", Latin1Locale::Name}, {"LOCPATH", locale.Directory()}}});
    // The bytes received are searched, not the screen, because code page 437 bytes are not valid
    // UTF-8 for the emulator to show.
    ASSERT_TRUE(demo.Screen().WaitUntil(
        [&] { return demo.Screen().Received().find("reversed") != std::string::npos; }, 10));
    // The glyphs looked for next may arrive after the word just found.
    demo.Screen().WaitForQuiet();
    const std::string received = demo.Screen().Received();
    // The same five glyphs as in the first test: heart and diamond are control codes in code page
    // 437 and go out as two blanks, the shades and the block as their own bytes.
    EXPECT_NE(received.find("  \xb0\xb1\xdb"), std::string::npos);
    EXPECT_EQ(received.find("\u2591"), std::string::npos);
    // In UTF-8 this was the single key 130; here the two bytes count as keys 195 and 169.
    demo.Type("\xc3\xa9");
    EXPECT_TRUE(demo.Screen().WaitUntil(
        [&] { return demo.Screen().Received().find("KEY 195") != std::string::npos &&
                     demo.Screen().Received().find("KEY 169") != std::string::npos; }, 2));
    demo.Type("q");
    EXPECT_EQ(demo.WaitForExit().code, 0);
}

TEST(LocalConsole, PaintsWhatTheCellArrayHolds) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::string cellsPath = TemporaryPath("cells" + std::to_string(seed));
        // The file's appearance is the sign that the demo has saved its cells, so one left by an
        // earlier run would end the wait too soon.
        std::remove(cellsPath.c_str());
        PtyProgram demo({.path = Demo, .arguments = {"random", std::to_string(seed), cellsPath}});
        ASSERT_TRUE(demo.Screen().WaitUntil([&] { return FileExists(cellsPath); }, 20)) << demo.Screen().Text();
        std::ifstream file(cellsPath, std::ios::binary);
        const std::string cells((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Mismatch() indexes the cells without a check of its own, so a short file must stop the
        // test here.
        ASSERT_EQ(cells.size(), static_cast<size_t>(VideoMemorySize));
        std::string mismatch;
        // The painting may reach the screen later than the file reaches the disk, so the
        // comparison is repeated for up to 5 seconds. The condition stores each result, which
        // leaves the last difference for the failure message.
        demo.Screen().WaitUntil([&] { return (mismatch = Mismatch(demo.Screen(), cells)).empty(); }, 5);
        EXPECT_EQ(mismatch, "");
        demo.Type("q");
        EXPECT_EQ(demo.WaitForExit().code, 0);
        std::remove(cellsPath.c_str());
    }
}

TEST(LocalConsole, GivesTheTerminalBackOnEveryEnd) {
    // 0 stands for the ordinary end by "q"; it also equals ExitStatus::signal of a program that
    // was not killed, so one check below serves all four.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, 0}) {
        SCOPED_TRACE(signalNumber);
        PtyProgram demo({.path = Demo});
        ASSERT_TRUE(demo.WaitForText("Console demo ready"));
        EXPECT_FALSE(SameSettings(demo.TerminalSettings(), demo.SettingsBeforeStart()));  // raw meanwhile
        if (signalNumber != 0) {
            demo.Signal(signalNumber);
        } else {
            demo.Type("q");
        }
        const ExitStatus end = demo.WaitForExit();
        // After restoring the terminal the program must still die of the signal it got; an exit()
        // would leave 0 here.
        EXPECT_EQ(end.signal, signalNumber);
        EXPECT_TRUE(SameSettings(demo.TerminalSettings(), demo.SettingsBeforeStart()));
        EXPECT_FALSE(demo.Screen().AlternateScreen());
        EXPECT_TRUE(demo.Screen().CursorVisible());
    }
}

// The status line keeps to the terminal's bottom rows whatever its size; a
// terminal too small for the main window shows the part of it that holds the
// cursor, and one narrower than 80 columns or shorter than 24 rows says so.
TEST(LocalConsole, FitsTheScreenToTheTerminalsSize) {
    const std::string status = " Console demo   press q to quit";
    struct Case {
        int rows, columns;
        const char* notice;
    } cases[] = {
        {24, 80, nullptr},
        {20, 60, "Terminal 60x20 is too small: the screen needs 80x24"},
        {30, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        PtyProgram demo({.path = Demo, .rows = c.rows, .columns = c.columns});
        ASSERT_TRUE(demo.WaitForRow(c.rows, status));
        EXPECT_EQ(demo.Screen().Row(c.rows - 1), " keys read: 0");
        // The notice takes row 1 and pushes the main window down by one.
        const int mainTop = c.notice ? 2 : 1;
        EXPECT_EQ(demo.Screen().Row(mainTop), "Console demo ready");
        if (c.notice) {
            EXPECT_EQ(demo.Screen().Row(1), c.notice);
        } else if (c.rows > 25) {
            // In 30 rows the status line stands at 30 and the key count at 29, while the main
            // window ends at row 23. Row 24 belongs to the gap between them.
            EXPECT_EQ(demo.Screen().Row(24), "");
        }
        // Keys enough to scroll the main window: the cursor on its last row
        // stands right above the status line, the newest key above it.
        for (int key = 0; key < 30; ++key) demo.Type(key % 2 ? "a" : "b");
        ASSERT_TRUE(demo.WaitForRow(c.rows - 1, " keys read: 30"));
        // The cursor is expected at row 22 of 24, 18 of 20 and 23 of 30: two rows from the bottom,
        // but never below the main window's 23 rows.
        const int cursorRow = std::min(c.rows - 2, 23);
        EXPECT_TRUE(demo.WaitForRow(cursorRow - 1, "KEY 97"));
        EXPECT_EQ(demo.Screen().Row(cursorRow - 2), "KEY 98");
        EXPECT_EQ(demo.Screen().Cursor(), std::make_pair(cursorRow, 1));
        demo.Type("q");
        EXPECT_EQ(demo.WaitForExit().code, 0);
    }
}

TEST(LocalConsole, AResizedTerminalIsRepaintedAtOnce) {
    PtyProgram demo({.path = Demo});
    ASSERT_TRUE(demo.WaitForRow(25, " Console demo   press q to quit"));
    // The demo waits for keys 5 s at a time: only the resize can wake it.
    demo.Resize(30, 100);
    // One second is well short of the demo's wait of 5, so a repaint that came only when that wait
    // ran out would fail. Resize() takes rows first, whereas the notice below names columns first.
    EXPECT_TRUE(demo.WaitForRow(30, " Console demo   press q to quit", 1));
    EXPECT_EQ(demo.Screen().Row(1), "Console demo ready");
    demo.Resize(20, 60);
    EXPECT_TRUE(demo.WaitForRow(20, " Console demo   press q to quit", 1));
    EXPECT_EQ(demo.Screen().Row(1), "Terminal 60x20 is too small: the screen needs 80x24");
    demo.Type("q");
    EXPECT_EQ(demo.WaitForExit().code, 0);
}

// While the shell runs, the terminal must be as it was before the program started: normal screen,
// visible cursor, old settings. Afterwards the console has to take over again, paint everything
// anew and read single keys.
TEST(LocalConsole, LendsTheTerminalToAShellAndTakesItBack) {
    PtyProgram demo({.path = Demo});
    ASSERT_TRUE(demo.WaitForText("Console demo ready"));
    demo.Type("s");
    ASSERT_TRUE(demo.WaitForText("shell prompt$"));
    EXPECT_FALSE(demo.Screen().AlternateScreen());
    EXPECT_TRUE(demo.Screen().CursorVisible());
    EXPECT_TRUE(SameSettings(demo.TerminalSettings(), demo.SettingsBeforeStart()));
    demo.Type("exit\r");
    // Echoed by the terminal in its normal mode (read from the bytes: the
    // normal screen may already be hidden again).
    EXPECT_TRUE(demo.Screen().WaitUntil(
        [&] { return demo.Screen().Received().find("shell prompt$ exit") != std::string::npos; }, 5));
    // Returning to the alternate screen comes first; the texts checked after it then belong to the
    // console's own screen.
    ASSERT_TRUE(demo.Screen().WaitUntil([&] { return demo.Screen().AlternateScreen(); }, 5));
    ASSERT_TRUE(demo.WaitForText("Console demo ready"));  // everything painted again
    EXPECT_TRUE(demo.WaitForRow(25, " Console demo   press q to quit"));
    demo.Type("a");
    EXPECT_TRUE(demo.WaitForText("KEY 97"));
    demo.Type("q");
    EXPECT_EQ(demo.WaitForExit().code, 0);
}

// Input is /dev/null and output a pipe, so there is no terminal on either side. The output must be
// empty to the last byte, escape sequences included, and the exit code still 0.
TEST(LocalConsole, DrawsNothingWithoutATerminal) {
    FILE* output = popen((Demo + " fatal </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    // c is an int so that a byte 0xFF is not mistaken for the end of the file.
    for (int c; (c = std::fgetc(output)) != EOF;) text += static_cast<char>(c);
    EXPECT_EQ(pclose(output), 0);
    EXPECT_EQ(text, "");
}

// The message must stand on the normal screen, which remains after the program has ended; on the
// alternate screen it would vanish with it. Colours are kept: 12 is bright red, 7 light grey.
TEST(LocalConsole, KeepsAFatalStartupMessageReadable) {
    PtyProgram demo({.path = Demo, .arguments = {"fatal"}});
    const ExitStatus end = demo.WaitForExit();
    EXPECT_EQ(end.code, 0);
    const TerminalScreen& screen = demo.Screen();
    EXPECT_FALSE(screen.AlternateScreen());
    EXPECT_EQ(screen.Row(1), "Configuration file not found");
    EXPECT_EQ(screen.Row(2), "");
    EXPECT_EQ(screen.Row(3), "usage: console_demo fatal");
    EXPECT_EQ(screen.Cell(1, 1).foreground, 12);
    EXPECT_EQ(screen.Cell(3, 1).foreground, 7);
}

TEST(CallerLineHarness, CarriesBothWaysAndHangsUp) {
    for (CallerLine::Kind kind : {CallerLine::Kind::Pty, CallerLine::Kind::Socket}) {
        // Declared before the program that holds a pointer to it, so the line is destroyed last.
        CallerLine line(kind);
        // The shell is replaced by cat, so the exit code checked below is cat's own. A socket is
        // named by its inherited number; for a pseudo-terminal, substr(5) drops "LINE=" and leaves
        // the path to open.
        PtyProgram cat({.path = "/bin/sh",
                        .arguments = {"-c", kind == CallerLine::Kind::Socket
                                                ? "exec cat <&" + std::to_string(line.InheritedFd()) + " >&" +
                                                      std::to_string(line.InheritedFd())
                                                : "exec cat <" + line.LineOption().substr(5) + " >" +
                                                      line.LineOption().substr(5)},
                        .callerLine = &line});
        // A socket pair echoes nothing by itself, so there the text can only have come back
        // through cat.
        line.Type("hello\r\n\x1b[1;32mgreen");
        ASSERT_TRUE(line.Screen().WaitForText("green"));
        EXPECT_EQ(line.Screen().Row(1), "hello");
        EXPECT_EQ(line.Screen().Cell(2, 1).foreground, 2);  // libvterm keeps bold apart from the colour
        EXPECT_TRUE(line.Screen().Cell(2, 1).bold);
        line.Close();
        // Closing our socket end gives cat an end of file and an ordinary exit. How cat ends on a
        // pseudo-terminal is not checked; if it still runs, PtyProgram's destructor kills it.
        if (kind == CallerLine::Kind::Socket) {
            EXPECT_EQ(cat.WaitForExit().code, 0);  // end of file
        }
    }
}

}  // namespace
