#include "door/field_questions.h"

#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"

namespace {

// Every code page 437 character but the control codes (below 32, and 127).
// Enter and Backspace are acted on before the allowed keys are looked at.
std::string TextKeys() {
    std::string keys;
    for (int code = 32; code <= 255; ++code)
        if (code != 127) keys += static_cast<char>(code);
    return keys;
}

// The guide starts under the answer, behind the three-character prompt; it is
// as wide as the field, its corners included.
std::string WidthGuide(std::size_t width) {
    return "   \xDA" + std::string(width - 2, '\xC4') + "\xBF";
}

}  // namespace

std::string AskFieldQuestion(std::string_view question, ListingField field) {
    PrintText(question, 0, 1, 11);
    PrintText(WidthGuide(field.width), 0, 1, 9);
    Session.AllowedKeys = TextKeys();
    InputLine("=> ", 0, static_cast<int>(field.width), 14);
    Session.AllowedKeys = Session.DefaultKeys;
    return Session.InputText;
}
