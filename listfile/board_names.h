#pragma once
#include <string>

// The names a door configuration file gives: line 2 the board, lines 3 and 4
// the sysop's first and last name. Tarvdump and the door's import run
// without a configuration of their own and read these, when there is one,
// from "door.cfg" in the list's directory. Texts are code page 437 bytes as
// stored; a missing file or line leaves the name empty.
inline constexpr const char* BoardConfigFileName = "door.cfg";

struct BoardNames {
    std::string board;
    std::string sysop;  // "First Last", as the door compares it
};

BoardNames ReadBoardNames(const std::string& configPath);
