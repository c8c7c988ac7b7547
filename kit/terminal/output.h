#pragma once
#include <cstddef>
#include <span>
#include <string_view>

// Output to the caller and the local screen. Colours are PC colours: 0-15,
// 16-31 blinking; -5 keeps the current colour.
void PrintText(std::string_view text, int beep, int lineEnds, int colour);
// A row of texts, each in its colour, as PrintText(text, 0, 0, colour) one
// after the other prints them, then lineEnds line ends. When nothing could
// come between them, the checks made before every text are made once for the
// row and the caller gets it in one piece.
struct ColouredText {
    std::string_view text;
    int colour;
};
void PrintTexts(std::span<const ColouredText> texts, int lineEnds);
// Rows of textsPerRow texts each (the last may have fewer), as PrintTexts(row,
// 1) prints them one after the other. Rows that nothing could come between
// (no page prompt before their line ends) share those checks, and the caller
// gets them in one piece.
void PrintRows(std::span<const ColouredText> texts, size_t textsPerRow);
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

// Both sides.
void EraseLine();
void EraseBack(int column);
