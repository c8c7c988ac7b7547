#pragma once

// The two pauses of long output. Both erase themselves, and only themselves,
// when answered, so the text goes on where the prompt stood. A prompt stands
// behind what its line already holds, or, where it would not fit there with
// the answer's key echoed behind it, on a line of its own.

// Go on, stop or run without pauses: leaves "Y", "N" or "C" in
// Session.InputText and Session.StringOpResult.
void MorePrompt();
// Waits for any key.
void PressKeyPrompt();

// The rows of a page on the caller's screen: the height its terminal
// reported, or 24 while it reported none or reported 25 (a PC screen whose
// last row the board keeps). A new height counts from the next page.
int PageScreenRows();

// Whether the prompt fits behind the cursor on its line: a line end before a
// prompt that does not is then the caller's own (NewLines).
enum class PausePrompt { More, PressKey };
bool PausePromptFits(PausePrompt prompt);
