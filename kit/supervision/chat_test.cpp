#include "kit/supervision/chat.h"

#include <gtest/gtest.h>

#include "kit/terminal/line_input.h"
#include "tests/support/door_session.h"

namespace {

using door_test::Today;

door_test::CallerLine* chatCaller = nullptr;

// The rows of the screen from the greeting on, and what the caller got.
void DumpChatAtExit() {
    std::atexit([] {
        std::string rows;
        bool seen = false;
        for (int row = 1; row <= 23; ++row) {
            const std::string text = door_test::ScreenRow(row);
            if (text.rfind("Hello, ", 0) == 0) {
                seen = true;
                std::fprintf(stderr, "typed in %02X, greeting in %02X\n", door_test::CellAttribute(row, 37),
                             door_test::CellAttribute(row, 1));
            }
            if (seen) rows += "|" + text + "|\n";
        }
        std::fputs(rows.c_str(), stderr);
        std::string received = chatCaller->Received();
        for (char& c : received)
            if (c == '\b') c = '<';
        std::fprintf(stderr, "caller: %s\n", received.c_str());
    });
}

// A clock that runs a second every 10 ms, so the idle keyboard ends the call.
std::thread RunningClock() {
    std::vector<std::pair<double, int32_t>> steps;
    for (int second = 1; second < 200; ++second) steps.push_back({12 * 3600.0 + second, Today});
    return door_test::StepClock(std::move(steps), 10);
}

// The caller types into a chat started by the door; the call ends when the
// keyboard stays idle. "Hello, JOHN DOE. This is SAM SYSOP. " fills columns
// 1 to 36, so typing starts in column 37.
TEST(ChatDeathTest, WordsWrapAtColumn79OnBothScreens) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::CallerLine caller;
            chatCaller = &caller;
            DumpChatAtExit();
            Session.KeyboardTimeout = 60;
            Session.EchoMask = "*";  // a chat echoes in clear
            caller.Type("the quick brown fox jumps over the lazy dog again\r" + std::string(85, 'x') + "\rend");
            RunningClock().detach();
            InputLine("", 5, 0, 14);
        },
        testing::ExitedWithCode(0),
        "typed in 0B, greeting in 0A\n"
        "\\|Hello, JOHN DOE\\. This is SAM SYSOP\\. the quick brown fox jumps over the lazy\\|\n"
        "\\|dog again\\|\n"
        "\\|x{78}\\|\n"
        "\\|x{7}\\|\n"
        "\\|endSorry, but your keyboard time has expired!\\|\n"
        "(.|\n)*caller: (.|\n)*lazy do< << << <\r\ndog again\r\nx{78}\r\nx{7}\r\nend");
}

}  // namespace
