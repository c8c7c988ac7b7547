#pragma once
#include <string>
#include <string_view>

void SetColor(std::string& sequence, int foreground, int background);
std::string AnsiColor(int foreground, int background);
int AnsiColorNumber(int color);
std::string StripCodes(std::string_view text);

// One stretch of text that begins with "@", as OutputText and StripCodes read
// it: a colour code, a macro, or characters that are simply dropped.
struct AtStretch {
    enum class Kind { Color, Blink, Inverse, Normal, Macro, Dropped };
    Kind kind = Kind::Dropped;
    size_t length = 0;  // characters consumed, never past the end of the text
    int background = 0;  // Kind::Color only
    int foreground = 0;
};
AtStretch ReadAtStretch(std::string_view text, size_t at);

// Acts on a colour code of OutputText on both screens.
void ApplyColorCode(const AtStretch& code);
