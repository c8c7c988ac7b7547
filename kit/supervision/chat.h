#pragma once
#include "kit/terminal/input_call.h"

// The sysop's chat inside InputLine.
void StartChat(InputCall& call);
void EndChat(InputCall& call);
// Moves the last word of the current chat line to a new line.
void ChatWordWrap();
// CR in a chat: a new line that does not count towards a page.
void ChatLineEnd();
// Both screens switched to the colour of whoever typed the key.
void ShowTypistColor(bool bySysop);
