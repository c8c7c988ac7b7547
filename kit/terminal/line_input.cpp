#include "kit/terminal/line_input.h"

#include "kit/session/clock_helpers.h"
#include "kit/session/session_state.h"
#include "kit/supervision/chat.h"
#include "kit/terminal/key_wait.h"
#include "kit/terminal/line_editing.h"

namespace {
constexpr int ChatAtOnce = 5;
}

void InputLine(std::string_view prompt, int lineEnds, int maxLength, int promptColor) {
    InputCall call;
    call.prompt = prompt;
    call.lineEnds = lineEnds;
    call.maxLength = maxLength;
    call.promptColor = promptColor;
    call.deadline = KeyboardDeadlineFromNow();
    // Cleared before ShowPrompt, which prints whatever the line already holds.
    Session.InputText.clear();
    if (lineEnds == ChatAtOnce) StartChat(call);
    else ShowPrompt(call);

    TypedKey key;
    for (;;) {
        switch (WaitLoopTurn(call, key)) {
        case WaitTurn::KeyRead:
            if (TakeKey(call, key)) return;
            break;
        case WaitTurn::Again:
            break;
        case WaitTurn::Idle:
            WaitForNextSecond();
            break;
        case WaitTurn::ChatEnded:
            if (lineEnds == ChatAtOnce) return;
            // InputText is not cleared here, so the prompt comes back with the line as it stands.
            ShowPrompt(call);
            break;
        }
    }
}
