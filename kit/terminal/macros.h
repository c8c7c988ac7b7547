#pragma once
#include <string>
#include <string_view>

// The expansion of a macro: the whole text from its opening to its closing "@".
std::string ExpandMacro(std::string_view macro);
