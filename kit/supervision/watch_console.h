#pragma once
#include <string>

// The sysop's console for the nodes of a board, from any terminal:
// "--watch" lists the running nodes (node, caller, minutes on, what the door
// is doing); "--watch N" attaches this terminal to node N, showing its screen
// live and making the keys typed here the sysop's keys of that node, until
// the detach key (Ctrl-]) or the end of the call. Returns the exit status.
int RunWatchCommand(int argc, char** argv);

// Attaches to node `node` through its socket; the exit status.
int AttachToNode(int node, const std::string& socketPath);
