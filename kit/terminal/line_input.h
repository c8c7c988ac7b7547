#pragma once
#include <string_view>

// Shows the prompt and reads the answer into Session.InputText.
// lineEnds 5 starts a sysop chat at once; maxLength 0 means no limit.
void InputLine(std::string_view prompt, int lineEnds, int maxLength, int promptColor);
