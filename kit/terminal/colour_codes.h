#pragma once
#include <string>
#include <string_view>

void SetColor(std::string& sequence, int foreground, int background);
std::string AnsiColor(int foreground, int background);
int AnsiColorNumber(int colour);
std::string StripCodes(std::string_view text);
