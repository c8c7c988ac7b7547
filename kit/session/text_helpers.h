#pragma once
#include <string>
#include <string_view>

// The text without its leading and trailing blanks.
std::string TrimBoth(std::string_view text);
// A number that is not negative in at least width digits, zeros in front.
std::string ZeroPadded(int value, int width);
// The text with characters from to to (from 1, both included) cut out.
std::string CutRange(std::string_view text, int from, int to);
