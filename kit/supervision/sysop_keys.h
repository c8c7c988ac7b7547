#pragma once
#include <string>

// An extended key from the local keyboard ("\0" and its scan code). deadline
// is InputLine's keyboard inactivity deadline, which the shell moves.
void SysopKey(const std::string& key, double& deadline);
