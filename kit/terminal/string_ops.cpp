#include "kit/terminal/string_ops.h"

#include <algorithm>

#include "driver/system/system_services.h"
#include "kit/session/file_exists.h"
#include "kit/session/session_state.h"
#include "kit/terminal/more_prompts.h"
#include "listfile/upper_case.h"

namespace {

// Any value serves, as long as encoding and decoding use the same one.
constexpr unsigned char CodeMask = 0xA5;

std::string Mapped(std::string text, char (*map)(char)) {
    for (char& c : text) c = map(c);
    return text;
}

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Subtracting from 255 flips all eight bits, so 0x01 becomes 0xFE and a second pass restores it.
char BitsInverted(char c) { return static_cast<char>(255 - static_cast<unsigned char>(c)); }

std::string LeftTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string RightTrimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// XOR undoes itself, so the same key both codes and decodes. With key "Y", 'O' (0x4F) gives 0x4F ^
// 0x59 ^ 0xA5 = 0xB3. The early return for an empty key also keeps the modulo from dividing by
// zero.
std::string Coded(const std::string& text, const std::string& key) {
    if (key.empty()) return text;
    std::string coded = text;
    for (size_t i = 0; i < coded.size(); ++i)
        coded[i] = static_cast<char>(static_cast<unsigned char>(coded[i]) ^
                                     static_cast<unsigned char>(key[i % key.size()]) ^ CodeMask);
    return coded;
}

std::string Reversed(std::string text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// Longer names match by their start, "LTRIM" as "LTRI"; a name with fewer letters cannot match.
bool Named(const std::string& name, std::string_view operation, size_t letters) {
    return name.substr(0, letters) == operation;
}

}  // namespace

void StringOp() {
    std::string& name = Session.StringOpName;
    name = UpperCase(name);
    const std::string& input = Session.StringOpInput;
    std::string& result = Session.StringOpResult;
    // A name that matches no line leaves the previous result standing.
    if (Named(name, "LTRI", 4)) result = LeftTrimmed(input);
    if (Named(name, "RTRI", 4)) result = RightTrimmed(input);
    if (Named(name, "UPPE", 4)) result = UpperCase(input);
    if (Named(name, "LOWE", 4)) result = Mapped(input, LowerCase);
    if (Named(name, "DAYO", 4)) result = " " + std::to_string(DosDayOfWeek());
    if (Named(name, "MORE", 4)) MorePrompt();
    if (Named(name, "PRES", 4)) PressKeyPrompt();
    if (Named(name, "EXIS", 4)) result = FileExists(input) == -1 ? "Y" : "N";
    if (Named(name, "NAME", 4)) result = NameCapitals(input);
    if (Named(name, "CODE", 4)) result = Coded(input, Session.TimeCheck);
    // Both reversals begin with "REVERSE", so four letters could not tell them apart.
    if (Named(name, "REVERSECHAR", 11)) result = Reversed(input);
    if (Named(name, "REVERSEBIT", 10)) result = Mapped(input, BitsInverted);
}
