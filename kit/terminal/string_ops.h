#pragma once
#include <string>
#include <string_view>

// Runs the operation named by Session.StringOpName on Session.StringOpInput,
// leaving the answer in Session.StringOpResult.
void StringOp();

// The NAME operation: the text trimmed, with a capital at its start and
// behind each full stop, apostrophe or blank, the other letters lowered.
std::string NameCapitals(std::string_view text);
