#include "door/field_questions.h"

#include "kit/session/session_state.h"
#include "listfile/board_address.h"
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
    return AskWidthQuestion(question, field.width);
}

std::string AskWidthQuestion(std::string_view question, std::size_t width) {
    PrintText(question, 0, 1, 11);
    PrintText(WidthGuide(width), 0, 1, 9);
    Session.AllowedKeys = TextKeys();
    InputLine("=> ", 0, static_cast<int>(width), 14);
    Session.AllowedKeys = Session.DefaultKeys;
    return Session.InputText;
}

std::string AskAddressQuestion(std::string_view question, std::string_view keep) {
    // The answer and its prompt fit on one line, where Backspace can reach all of it.
    constexpr std::size_t AddressWidth = 76;
    for (;;) {
        const std::string answer = AskWidthQuestion(question, AddressWidth);
        if (answer.empty() || answer == keep) return answer;
        BoardAddress address;
        const std::string reason = ParseBoardAddress(answer, address);
        if (reason.empty()) return AddressText(address);
        PrintText("Sorry, " + reason + ".", 0, 1, 12);
    }
}
