#pragma once
#include <string>

// name in directory ("" for the current one): how both programs join the
// directory named on their command line with a fixed file name.
inline std::string InDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}
