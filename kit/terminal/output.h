#pragma once
#include <string_view>

// Output to the caller and the local screen. Colours are PC colours: 0-15,
// 16-31 blinking; -5 keeps the current colour.
void PrintText(std::string_view text, int beep, int lineEnds, int color);
void OutputText(std::string_view text);
void NewLines(int count);
void ClearScreen();
void Beep();
void CenterNext(std::string_view text);

// Local screen only.
void WriteLocal(std::string_view text, int lineEnd);
void LocateLocal(int row, int column);
void SetLocalColor(int foreground, int background);
void TabLocal(int column);
// The local cursor's column (from 1) in the current window.
int LocalCursorColumn();

// Both sides.
void EraseLine();
void EraseBack(int column);
