#pragma once

// The two pauses of long output. Both erase themselves when answered, so the
// text goes on in column 1 of the line where the prompt stood.

// Go on, stop or run without pauses: leaves "Y", "N" or "C" in
// Session.InputText and Session.StringOpResult.
void MorePrompt();
// Waits for any key.
void PressKeyPrompt();
