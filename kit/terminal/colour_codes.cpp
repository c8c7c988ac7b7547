/*
 * Parses the "@" codes in text and turns colours into ANSI sequences for the caller and matching
 * colours for the local screen. ReadAtStretch classifies a stretch and measures it; ApplyColorCode
 * acts on the colour kinds, while StripCodes keeps only plain text and expanded macros. The
 * current colour lives in Session, where SetColor stores it and the attribute codes read it back.
 */
#include "kit/terminal/colour_codes.h"

#include "kit/session/session_state.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/macros.h"
#include "kit/terminal/output.h"
#include "listfile/ansi_color_order.h"

namespace {

const std::string BlinkSequence = "\x1b[5m";
const std::string ResetSequence = "\x1b[0m";
const std::string ReverseSequence = "\x1b[7m";

// A missing character or one that is no hexadecimal digit counts as 0.
int HexDigitAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    const char c = text[at];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Background comes before foreground: "@X1F" gives background 1, foreground 15, length 4. Cut
// short at the end of the text, "@X1" gives foreground 0 and length 3.
AtStretch ReadColorCode(std::string_view text, size_t at) {
    AtStretch code;
    const char letter = at + 2 < text.size() ? text[at + 2] : '\0';
    // Case matters here: "@Xb" is blink, whereas "@XB" goes on to be read as background 11.
    if (letter == 'b' || letter == 'i' || letter == 'n') {
        code.kind = letter == 'b' ? AtStretch::Kind::Blink
                  : letter == 'i' ? AtStretch::Kind::Inverse
                                  : AtStretch::Kind::Normal;
        code.length = 3;
        return code;
    }
    code.kind = AtStretch::Kind::Color;
    code.background = HexDigitAt(text, at + 2);
    code.foreground = HexDigitAt(text, at + 3);
    code.length = std::min<size_t>(4, text.size() - at);
    return code;
}

int Fg() { return static_cast<int>(Session.CurrentFg); }
int Bg() { return static_cast<int>(Session.CurrentBg); }

// What the caller's terminal gets for the three attribute codes; with no
// graphics it gets nothing.
void SendAttribute(const std::string& sequence) {
    if (Session.GraphicsMode != 0) SendRemote(sequence);
}

}  // namespace

// The caller must pass the position of an "@" inside the text. The length is then at least 1,
// which is what moves StripCodes forward. "X" is tested first, so a stretch starting "@X" is never
// taken as a macro.
AtStretch ReadAtStretch(std::string_view text, size_t at) {
    const size_t rest = text.size() - at;
    if (rest >= 2 && text[at + 1] == 'X') return ReadColorCode(text, at);
    AtStretch stretch;
    if (rest >= 2 && text[at + 1] == '@') {
        stretch.length = 2;
        return stretch;
    }
    const size_t closing = text.find('@', at + 1);
    if (closing != std::string_view::npos) {
        stretch.kind = AtStretch::Kind::Macro;
        // Both "@" signs count: in "@AB@" at 0 the closing one is at 3, so the length is 4.
        stretch.length = closing - at + 1;
        return stretch;
    }
    // A lone "@" takes the character behind it along.
    stretch.length = std::min<size_t>(2, rest);
    return stretch;
}

void ApplyColorCode(const AtStretch& code) {
    switch (code.kind) {
        case AtStretch::Kind::Blink:
            // On the local screen, 16 added to the foreground stands for blinking.
            SetLocalColor(Fg() + 16, Bg());
            SendAttribute(BlinkSequence);
            break;
        case AtStretch::Kind::Inverse:
            SetLocalColor(Bg(), Fg());
            SendAttribute(ReverseSequence);
            break;
        case AtStretch::Kind::Normal:
            SetLocalColor(Fg(), Bg());
            // The reset also drops the colours at the caller's terminal, so the current pair is
            // sent again behind it.
            SendAttribute(ResetSequence + AnsiColor(Fg(), Bg()));
            break;
        case AtStretch::Kind::Color: {
            std::string sequence;
            // SetColor updates the local screen itself and leaves the sequence empty without
            // graphics, so only the caller's part remains to be sent.
            SetColor(sequence, code.foreground, code.background);
            if (!sequence.empty()) SendRemote(sequence);
            break;
        }
        default:
            break;
    }
}

void SetColor(std::string& sequence, int foreground, int background) {
    // A foreground of -5 means no change: sequence, screen and Session all stay as they were.
    if (foreground == -5) return;
    sequence = AnsiColor(foreground, background);
    int blinkAmount = 0;
    if (Session.BlinkFlag == 1) {
        sequence += BlinkSequence;
        blinkAmount = 16;
    }
    if (Session.ReverseFlag == 1) {
        sequence += ReverseSequence;
        // Reverse shows locally as colour 0 on the foreground colour, and the background passed in
        // is not used there.
        SetLocalColor(0, foreground + blinkAmount);
    } else {
        SetLocalColor(foreground + blinkAmount, background);
    }
    // Emptied only now, since the local screen gets its colour even when the caller has no
    // graphics.
    if (Session.GraphicsMode == 0) sequence.clear();
    // Stored without the blink amount, so the 16 that ApplyColorCode adds for blinking is not
    // added twice.
    Session.CurrentFg = static_cast<float>(foreground);
    Session.CurrentBg = static_cast<float>(background);
}

std::string AnsiColor(int foreground, int background) {
    // Colours 8 to 15 are sent as the bright attribute plus the colour 8 lower: 12 becomes "1"
    // with colour 4.
    const bool bright = foreground > 7;
    if (bright) foreground -= 8;
    return std::string("\x1b[") + (bright ? "1" : "0") + ";" + std::to_string(AnsiColorNumber(foreground)) + ";" +
           std::to_string(AnsiColorNumber(background) + 10) + "m";
}

// A colour outside 0 to 7 is returned unchanged.
int AnsiColorNumber(int color) { return color >= 0 && color <= 7 ? 30 + AnsiColorOfPc(color) : color; }

std::string StripCodes(std::string_view text) {
    // A macro action may change the field the text lives in: work on a copy.
    const std::string own(text);
    std::string visible;
    for (size_t at = 0; at < own.size();) {
        if (own[at] != '@') {
            visible += own[at++];
            continue;
        }
        const AtStretch stretch = ReadAtStretch(own, at);
        // Expanding can run a macro's action, so stripping text may have effects beyond the
        // returned string. Colour codes and dropped characters add nothing.
        if (stretch.kind == AtStretch::Kind::Macro) visible += ExpandMacro(std::string_view(own).substr(at, stretch.length));
        at += stretch.length;
    }
    return visible;
}
