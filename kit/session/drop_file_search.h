#pragma once
#include <string>
#include <vector>

// Boards on Linux write a caller's drop file into a directory of their own
// per node, in the letter case they like. Given such a directory, the door
// looks there for the drop files it knows, in any letter case, in this order
// (a board may write several at once): DOOR32.SYS, DOOR.SYS, PCBOARD.SYS,
// CALLINFO.BBS, DORINFOn.DEF with n the node number (1 when unknown).

// The names looked for, in that order.
std::vector<std::string> DropFileNames(int node);

// The path of the first of them found as a regular file in the directory, or
// "" when there is none (or the directory cannot be read: then `problem`
// says why).
std::string FindDropFileIn(const std::string& directory, int node, std::string& problem);
