/*
 * Small string helpers that return new strings and leave their arguments alone; only the space
 * character counts as a blank.
 */
#include "kit/session/text_helpers.h"

#include <algorithm>

std::string TrimBoth(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string ZeroPadded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string CutRange(std::string_view text, int from, int to) {
    const int length = static_cast<int>(text.size());
    // Each end is limited on its own, so from 4 and to 2 keep "ABC" and then "CDEF" of "ABCDEF",
    // with the C twice.
    const int keepBefore = std::clamp(from - 1, 0, length);
    std::string result(text.substr(0, keepBefore));
    if (to < length) result += text.substr(std::max(to, 0));
    return result;
}
