#pragma once
#include <string>

// The sysop's next key, or nothing; taken: 1 when a key was read, else 0.
std::string LocalKey(int& taken);
