#include "kit/terminal/more_prompts.h"

#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

constexpr int Yellow = 14;
constexpr int OneKey = -1;

// The prompt, one key without a line end behind it.
void AskOneKey(const char* prompt) {
    Session.LineCount = 0;
    Session.NoLineEnd = 1;
    PrintText(prompt, 0, 0, Yellow);
    InputLine("", 0, OneKey, Yellow);
}

}  // namespace

void MorePrompt() {
    AskOneKey("More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ");
    char answer = 'Y';
    if (Session.InputText.size() == 1) {
        const char key = Session.InputText[0];
        if (key == 'N' || key == 'n') answer = 'N';
        if (key == 'C' || key == 'c') answer = 'C';
    }
    Session.InputText.assign(1, answer);
    Session.StringOpResult.assign(1, answer);
    EraseLine();
}

void PressKeyPrompt() {
    AskOneKey("                         Press [@X0CANY KEY@X0E] to continue:");
    EraseLine();
}
