#include "kit/terminal/more_prompts.h"

#include "kit/session/session_state.h"
#include "kit/terminal/colour_codes.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Yellow = 14;
constexpr int OneKey = -1;
constexpr int LineWidth = 80;
constexpr int DefaultScreenRows = 24;
constexpr int ScreenRowsWithBoardLine = 25;

const char* PromptText(PausePrompt prompt) {
    return prompt == PausePrompt::More ? "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? "
                                       : "                         Press [@X0CANY KEY@X0E] to continue:";
}

// The prompt, one key without a line end behind it; returns the column the
// prompt began in, which its erasing goes back to.
int AskOneKey(PausePrompt prompt) {
    if (!PausePromptFits(prompt)) {
        WriteLocal("", 1);
        SendRemote("\r\n");
    }
    const int start = LocalCursorColumn();
    Session.LineCount = 0;
    Session.NoLineEnd = 1;
    PrintText(PromptText(prompt), 0, 0, Yellow);
    InputLine("", 0, OneKey, Yellow);
    return start;
}

}  // namespace

int PageScreenRows() {
    const int reported = Session.CallerRows;
    return reported <= 0 || reported == ScreenRowsWithBoardLine ? DefaultScreenRows : reported;
}

bool PausePromptFits(PausePrompt prompt) {
    // The key echoed behind the prompt must leave the cursor on the line.
    const int width = static_cast<int>(StripCodes(PromptText(prompt)).size()) + 1;
    return LocalCursorColumn() + width <= LineWidth;
}

void MorePrompt() {
    const int start = AskOneKey(PausePrompt::More);
    char answer = 'Y';
    if (Session.InputText.size() == 1) {
        const char key = Session.InputText[0];
        if (key == 'N' || key == 'n') answer = 'N';
        if (key == 'C' || key == 'c') answer = 'C';
    }
    Session.InputText.assign(1, answer);
    Session.StringOpResult.assign(1, answer);
    EraseBack(start);
}

void PressKeyPrompt() { EraseBack(AskOneKey(PausePrompt::PressKey)); }
