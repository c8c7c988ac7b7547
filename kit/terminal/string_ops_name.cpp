#include "kit/session/text_helpers.h"
#include "kit/terminal/string_ops.h"

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSeparator(char c) { return c == '.' || c == '\'' || c == ' '; }
char Raised(char c) { return static_cast<char>(c - 'a' + 'A'); }
char Lowered(char c) { return static_cast<char>(c - 'A' + 'a'); }

}  // namespace

std::string NameCapitals(std::string_view text) {
    std::string name = TrimBoth(text);
    if (name.empty()) return name;
    if (IsLower(name[0])) name[0] = Raised(name[0]);
    const size_t length = name.size();
    for (size_t at = 1; at < length; ++at) {
        const char c = name[at];
        if (IsSeparator(c)) {
            // The character behind a separator is skipped, even when it is a
            // separator itself: "J.R. EWING" gives "J.R. ewing".
            if (at + 1 < length && IsLower(name[at + 1])) name[at + 1] = Raised(name[at + 1]);
            ++at;
        } else if (IsUpper(c)) {
            name[at] = Lowered(c);
        }
    }
    return name;
}
