#pragma once
#include <string>
#include <string_view>

// Replaces the contents of an existing file so that a reader never finds half
// of it: the new bytes go to a temporary file in the same directory, which is
// flushed, given the old file's permissions and renamed over it. A symbolic
// link is followed, so the file it names is replaced. Returns an empty text on
// success, otherwise what failed; the old file is then left as it was.
std::string ReplaceFileContents(const std::string& path, std::string_view bytes);
