#include "door/list_change_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/door_state.h"
#include "kit/session/call_log.h"

namespace {

namespace fs = std::filesystem;

// The list holds code page 437: its letters reach the log as the letters
// they are, and its 0x80-0x9F bytes (é, ¢ ...) never as C1 controls.
TEST(ListChangeLog, TheListsCodePage437IsLoggedAsUtf8) {
    char pattern[] = "/tmp/list_change_log.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path log = fs::path(pattern) / "tarvell.log";
    ChooseCallLog(log.string());
    CallerName = "JOHN CALLER";
    LogListChange("added", "CAF\x82 \x9b" "5 \xcd\xcd                ");
    ChooseCallLog("OFF");
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    fs::remove_all(pattern);
    EXPECT_TRUE(line.ends_with(": JOHN CALLER added \"CAF\xc3\xa9 \xc2\xa2" "5 \xe2\x95\x90\xe2\x95\x90\"")) << line;
}

}  // namespace
