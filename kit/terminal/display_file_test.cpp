/*
 * Runs DisplayFile on real files in a temporary directory and checks the bytes the caller gets,
 * the local screen and the keys left waiting. A Caller is the far end of a remote call: it types
 * ahead, or answers once a given text has been shown, and NewBytes returns what was sent to it.
 * Tests without a Caller stay in the local session that SetUp starts and read the screen by rows.
 * Prompts and keys must be arranged before DisplayFile is called, as it runs to its end on the
 * test's own thread.
 */
#include "kit/terminal/display_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/terminal/comm_port.h"
#include "kit/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;
namespace fs = std::filesystem;

class DisplayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        StartLocalSession();
        // The process number keeps test runs going on at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("display_file_test." + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file of numbered lines "line1" .. "lineN"; returns its name.
    std::string Lines(const std::string& name, int count) {
        std::string text;
        for (int n = 1; n <= count; ++n) text += "line" + std::to_string(n) + "\r\n";
        return Write(name, text);
    }
    std::string Write(const std::string& name, const std::string& text) {
        // Binary mode stores line ends and Ctrl-Z as given. The temporary stream closes at the end
        // of this statement, so the file is complete before its name is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }

    fs::path dir;
};

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool Shows(const std::string& sent, int line) { return sent.find("line" + std::to_string(line) + "\r\n") != std::string::npos; }

// The counter reaches 24 before the next read finds the end of the file, so the prompt comes even
// with nothing left to show. Exactly 24 line ends also means that the prompt adds none of its own.
TEST_F(DisplayFiles, AFileOfExactlyOnePagePromptsOnceAfterItsLastLine) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    caller.AnswerWhenShown("ontinous? ", "y");
    DisplayFile(Lines("page", 24), 0, 1, 0);
    const std::string sent = caller.NewBytes();
    EXPECT_EQ(Count(sent, "More ["), 1);
    EXPECT_GT(sent.find("More ["), sent.find("line24\r\n")) << sent;
    EXPECT_EQ(Count(sent, "\r\n"), 24);
}

TEST_F(DisplayFiles, MoreAnswersStopRunOnOrPause) {
    struct Case {
        const char* key;
        int prompts;
        int lastLine;
    };
    // With 60 lines, going on prompts after 24 and 48, and the last 12 lines don't fill a page.
    // "c" sets the counter to 25, past the 24 it is compared with, so no second prompt comes.
    // Enter counts as yes.
    const Case cases[] = {{"n", 1, 24}, {"c", 1, 60}, {"y", 2, 60}, {"\r", 2, 60}};
    for (const Case& c : cases) {
        Caller caller;
        ASSERT_TRUE(caller.Opened());
        caller.AnswerWhenShown("ontinous? ", c.key);
        DisplayFile(Lines("long", 60), 0, 1, 0);
        const std::string sent = caller.NewBytes();
        EXPECT_EQ(Count(sent, "More ["), c.prompts) << c.key;
        EXPECT_TRUE(Shows(sent, c.lastLine)) << c.key;
        EXPECT_FALSE(Shows(sent, c.lastLine + 1)) << c.key;
    }
}

TEST_F(DisplayFiles, WithoutMorePromptsTheFileRunsThroughUnpagedByNewLines) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // With PageMode on, NewLines could pause by its own count. DisplayFile takes one off LineCount
    // before each NewLines(1), so 3 is still 3 after 60 lines.
    Session.PageMode = 1;
    Session.LineCount = 3;
    DisplayFile(Lines("long", 60), 0, 0, 0);
    const std::string sent = caller.NewBytes();
    EXPECT_TRUE(Shows(sent, 60));
    EXPECT_EQ(sent.find('['), std::string::npos);
    EXPECT_EQ(Session.LineCount, 3);
}

TEST_F(DisplayFiles, StopKeysFromTheCallerEndTheFileAfterTheCurrentLine) {
    const std::pair<std::string, int> cases[] = {{" ", 1}, {"\x0b", 1}, {"\x18", 1}, {"x", 30}};
    for (const auto& [key, lastLine] : cases) {
        Caller caller;
        ASSERT_TRUE(caller.Opened());
        caller.Type(key);
        // Without this wait the key could arrive some lines late and the last line shown would
        // vary.
        ASSERT_TRUE(Eventually([] { return RemoteKeyCount() > 0; }));
        DisplayFile(Lines("file", 30), 0, 0, 0);
        const std::string sent = caller.NewBytes();
        EXPECT_TRUE(Shows(sent, lastLine)) << int(key[0]);
        EXPECT_FALSE(Shows(sent, lastLine + 1)) << int(key[0]);
        EXPECT_EQ(RemoteKeyCount(), 0);  // the key was taken
    }
}

TEST_F(DisplayFiles, NoAbortKeysLetsTheFileRun) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // The keys aren't even looked at in this mode, so the blank stays queued for whoever reads
    // next.
    Session.NoAbortKeys = 1;
    caller.Type(" ");
    ASSERT_TRUE(Eventually([] { return RemoteKeyCount() > 0; }));
    DisplayFile(Lines("file", 30), 0, 0, 0);
    EXPECT_TRUE(Shows(caller.NewBytes(), 30));
    EXPECT_EQ(RemoteKeyCount(), 1);
    // The key is still the one typed, and is taken: the next test starts
    // without it.
    std::string key;
    GetRemoteKey(key);
    EXPECT_EQ(key, " ");
}

TEST_F(DisplayFiles, AMissingFileIsReportedWithABell) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    // A directory passes a plain existence check and may even open for reading, so it must be
    // reported like an absent file.
    fs::create_directories(dir / "adir");
    for (const std::string& name : {(dir / "absent").string(), (dir / "adir").string()}) {
        DisplayFile(name, 0, 1, 0);
        // Colour 12 reaches the caller as bright red on black and the local screen as attribute
        // 0x0C.
        EXPECT_EQ(caller.NewBytes(), "\x1b[1;31;40mFile not found - Please report to sysop!\a\r\n");
    }
    EXPECT_EQ(LocalRow(1), "File not found - Please report to sysop!");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0C);
}

TEST_F(DisplayFiles, CallersWithAnsiGetTheGraphicsVariant) {
    const std::string plain = Write("news", "plain\r\n");
    Write("newsG", "ansi\r\n");
    Write("onlyplain", "plain\r\n");
    struct Case {
        std::string name;
        float graphicsMode;
        int graphicsFlag;
        const char* shown;
    };
    // Only mode 1 together with flag 1 picks the "G" file: mode 2 gets the plain one. The last row
    // falls back because "onlyplainG" doesn't exist.
    const Case cases[] = {
        {plain, 1, 1, "ansi"},
        {plain, 0, 1, "plain"},
        {plain, 2, 1, "plain"},
        {plain, 1, 0, "plain"},
        {(dir / "onlyplain").string(), 1, 1, "plain"},
    };
    for (const Case& c : cases) {
        // Starting over puts the output on row 1 again for every case.
        StartLocalSession();
        Session.GraphicsMode = c.graphicsMode;
        DisplayFile(c.name, c.graphicsFlag, 0, 0);
        EXPECT_EQ(LocalRow(1), c.shown) << c.name << " " << c.graphicsMode << " " << c.graphicsFlag;
    }
}

TEST_F(DisplayFiles, LinesActOnCodesAndMacrosAndEndLikeDosTextFiles) {
    Session.UserName = "Ann";
    // The literal is split after \x1a because the "a" and "f" of "after" would be read as more hex
    // digits. "last" has no line end and is still shown; the mark after it ends the file, so row 4
    // stays empty.
    DisplayFile(Write("codes", "@X0EHi @USER@\r\nbare LF\nlast\x1a" "after the end mark"), 0, 0, 0);
    EXPECT_EQ(LocalRow(1), "Hi Ann");
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0E);
    EXPECT_EQ(LocalRow(2), "bare LF");
    EXPECT_EQ(LocalRow(3), "last");
    EXPECT_EQ(LocalRow(4), "");
}

// Two lines don't fill a page, so the end prompt is the one to answer. Row 3 is empty afterwards
// because the prompt is wiped once a key comes.
TEST_F(DisplayFiles, PressAtEndWaitsForAKey) {
    Caller caller;
    ASSERT_TRUE(caller.Opened());
    caller.AnswerWhenShown("to continue:", "k");
    DisplayFile(Lines("short", 2), 0, 1, 1);
    const std::string sent = caller.NewBytes();
    EXPECT_GT(sent.find("Press ["), sent.find("line2\r\n"));
    EXPECT_EQ(LocalRow(3), "");
}

}  // namespace
