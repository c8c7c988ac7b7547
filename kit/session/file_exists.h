#pragma once
#include <string>

// Whether a file or directory of that name is there, as a directory search
// answers: -1 found (a missing path counts as found), 0 not found.
int FileExists(const std::string& name);
