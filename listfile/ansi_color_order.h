#pragma once
#include <array>

// The PC's eight colours (black, blue, green, cyan, red, magenta, brown,
// grey) are ANSI's eight (black, red, green, yellow, blue, magenta, cyan,
// white) in another order. The order is its own inverse: one table turns
// either number into the other. Shared by everything that speaks ANSI to a
// terminal or reads it: the kit's colour sequences, the console's ANSI
// interpreter and painter, and Tarvdump's display files.
inline constexpr std::array<int, 8> AnsiColorOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// Bits 0-2 of a PC colour as an ANSI colour, 0-7.
constexpr int AnsiColorOfPc(int pcColor) { return AnsiColorOrder[pcColor & 7]; }
// An ANSI colour, 0-7, as a PC colour.
constexpr int PcColorOfAnsi(int ansiColor) { return AnsiColorOrder[ansiColor & 7]; }
