#pragma once
#include <string_view>

// A stored change for the call log: JOHN CALLER added "HARBOUR LIGHT", the
// entry named by its 25-character name field.
void LogListChange(const char* action, std::string_view boardName);
