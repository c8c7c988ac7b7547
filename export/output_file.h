#pragma once
#include <string>

// Writes bytes as the file name in the current directory: first under a
// temporary name beside it, renamed over name only once complete, so that
// on any failure the previous file stays as it was. Returns an error text,
// empty on success.
std::string WriteFileReplacing(const std::string& name, const std::string& bytes);
