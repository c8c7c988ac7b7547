#pragma once
#include <string>

#include "listfile/share_check.h"

// "tarvell --check-share [DIR]": checks DIR (the current directory when
// none is given) as the door checks the list's directory at start-up, and
// says on standard output whether nodes on several hosts may share a list
// there and, if not, which settings are needed. 0 when fit, 1 when not.
int RunCheckShareCommand(int argc, char** argv);

// The report's lines for directory, each ending in a line end.
std::string ShareReport(const std::string& directory, const ShareCheck& check);
