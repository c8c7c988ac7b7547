#pragma once
#include <array>
#include <string>
#include <string_view>

#include "driver/console.h"
#include "kit/session/session_state.h"

void SetColor(std::string& sequence, int foreground, int background);
// SetColor's work, the sequence given back as a view that holds until the
// next call (empty for -5, which changes nothing).
std::string_view ChooseColor(int foreground, int background);
// ChooseColor's choice without setting the local colour: the caller's
// sequence (a view as ChooseColor's) and the local screen's attribute, -1
// for -5, which keeps it.
struct ColourChoice {
    std::string_view sequence;
    int localAttribute = -1;
};
// The sixteen foregrounds on the eight backgrounds with no blink or reverse
// behind them, the colours every row of a listing uses, come from a table
// worked out when compiling, and are picked here inline; the rest (-5 and
// the colours with a sequence of their own) are PickOtherColor's.
namespace colour_table {
struct KnownSequence {
    char bytes[10];
};
extern const std::array<KnownSequence, 16 * 8> KnownSequences;
// The table's sequence, or nothing for a pair outside it.
inline std::string_view KnownAnsiColor(int foreground, int background) {
    if (foreground < 0 || foreground >= 16 || background < 0 || background >= 8) return {};
    const KnownSequence& known = KnownSequences[foreground * 8 + background];
    return {known.bytes, sizeof known.bytes};
}
}  // namespace colour_table
ColourChoice PickOtherColor(int foreground, int background);
inline ColourChoice PickColor(int foreground, int background) {
    const std::string_view known = colour_table::KnownAnsiColor(foreground, background);
    if (known.empty() || Session.BlinkFlag == 1 || Session.ReverseFlag == 1)
        return PickOtherColor(foreground, background);
    Session.CurrentFg = static_cast<float>(foreground);
    Session.CurrentBg = static_cast<float>(background);
    return {Session.GraphicsMode == 0 ? std::string_view() : known, ColorAttribute(foreground, background) & 0xFF};
}
std::string AnsiColor(int foreground, int background);
int AnsiColorNumber(int colour);
std::string StripCodes(std::string_view text);

// One stretch of text that begins with "@", as OutputText and StripCodes read
// it: a colour code, a macro, or characters that are simply dropped.
struct AtStretch {
    enum class Kind { Colour, Blink, Inverse, Normal, Macro, Dropped };
    Kind kind = Kind::Dropped;
    size_t length = 0;  // characters consumed, never past the end of the text
    int background = 0;  // Colour only
    int foreground = 0;
};
AtStretch ReadAtStretch(std::string_view text, size_t at);

// Acts on a colour code of OutputText on both screens.
void ApplyColourCode(const AtStretch& code);
