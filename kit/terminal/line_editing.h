#pragma once
#include "kit/terminal/input_call.h"

// Acts on one typed key: filters, edits, echoes. True when the line is done.
bool TakeKey(InputCall& call, const TypedKey& key);

// The prompt, the line typed so far, and the input colour.
void ShowPrompt(const InputCall& call);

// The keyboard inactivity deadline, KeyboardTimeout seconds from now, on the
// clock that InputLine's wait loop compares it with (it runs on past midnight).
double KeyboardDeadlineFromNow();
