#pragma once
#include <string>
#include <string_view>

// What one InputLine call keeps while it waits: its arguments, the keyboard
// inactivity deadline, what the status line last showed, and the chat state.
struct InputCall {
    std::string_view prompt;
    int lineEnds = 0;
    int maxLength = 0;
    int promptColor = 0;

    double deadline = 0;  // on the call's clock (CallClockSeconds)
    std::string lastClock;
    float lastMinutes = 0;

    bool chatting = false;
    double chatStart = 0;  // on the call's clock
    std::string savedText;
    std::string savedAllowedKeys;
    std::string savedEchoMask;
    int savedMaxLength = 0;
};

// A key and who typed it.
struct TypedKey {
    std::string text;
    bool bySysop = false;
};
