#include "driver/console/key_decoder.h"

#include <cstdlib>

#include "driver/caller/utf8_reader.h"
#include "listfile/cp437.h"

namespace {

constexpr char Escape = 27;

std::string Extended(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

constexpr int F1 = 59, Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79,
              Down = 80, PageDown = 81, Insert = 82, Delete = 83, F11 = 133;

// Scan code of a function key 1..12 with the xterm modifier parameter
// (1 none, 2 Shift, 3 Alt, 5 Control).
int FunctionKey(int number, int modifier) {
    if (number > 10) {
        const int base = F11 + (number - 11);
        switch (modifier) {
            case 2: return base + 2;
            case 5: return base + 4;
            case 3: return base + 6;
            default: return base;
        }
    }
    const int offset = number - 1;
    switch (modifier) {
        case 2: return 84 + offset;
        case 5: return 94 + offset;
        case 3: return 104 + offset;
        default: return F1 + offset;
    }
}

// Scan code of the key named by a letter after CSI or SS3; 0 for none.
int LetterKey(char final, int modifier) {
    switch (final) {
        case 'A': return Up;
        case 'B': return Down;
        case 'C': return Right;
        case 'D': return Left;
        case 'H': return Home;
        case 'F': return End;
        case 'P': return FunctionKey(1, modifier);
        case 'Q': return FunctionKey(2, modifier);
        case 'R': return FunctionKey(3, modifier);
        case 'S': return FunctionKey(4, modifier);
        case 'Z': return 15;  // Shift-Tab
        default: return 0;
    }
}

// Scan code of a VT220 "CSI n ~" key; 0 for none.
int TildeKey(int number, int modifier) {
    switch (number) {
        case 1: case 7: return Home;
        case 2: return Insert;
        case 3: return Delete;
        case 4: case 8: return End;
        case 5: return PageUp;
        case 6: return PageDown;
        case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 10, modifier);
        case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 11, modifier);
        case 23: case 24: return FunctionKey(number - 12, modifier);
        default: return 0;
    }
}

// PC scan codes of the Alt keys for the letters a..z.
constexpr int AltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Scan code of ESC followed by one ordinary character; 0 for none.
int AltKey(unsigned char c) {
    if (c >= 'a' && c <= 'z') return AltLetter[c - 'a'];
    if (c >= 'A' && c <= 'Z') return AltLetter[c - 'A'];
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

enum class Match { Incomplete, Done };

struct Parsed {
    Match match = Match::Incomplete;
    size_t length = 0;   // bytes taken
    std::string key;     // "" when the sequence means no PC key
};

// CSI parameters and final byte, starting after "ESC [".
Parsed ParseControlSequence(std::string_view bytes, size_t start) {
    Parsed parsed;
    size_t i = start;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
           static_cast<unsigned char>(bytes[i]) <= 0x3F) {
        ++i;
    }
    if (i >= bytes.size()) return parsed;
    parsed.match = Match::Done;
    parsed.length = i + 1;
    const std::string parameters(bytes.substr(start, i - start));
    const char final = bytes[i];
    const int first = std::atoi(parameters.c_str());
    const size_t semicolon = parameters.find(';');
    const int modifier = semicolon == std::string::npos ? 1 : std::atoi(parameters.c_str() + semicolon + 1);
    const int scan = final == '~' ? TildeKey(first, modifier) : LetterKey(final, modifier);
    if (scan != 0) parsed.key = Extended(scan);
    return parsed;
}

Parsed ParseEscape(std::string_view bytes) {
    Parsed parsed;
    if (bytes.size() < 2) return parsed;
    const char second = bytes[1];
    if (second == '[') {
        if (bytes.size() < 3) return parsed;
        if (bytes[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
            if (bytes.size() < 4) return parsed;
            parsed.match = Match::Done;
            parsed.length = 4;
            if (bytes[3] >= 'A' && bytes[3] <= 'E') parsed.key = Extended(F1 + (bytes[3] - 'A'));
            return parsed;
        }
        return ParseControlSequence(bytes, 2);
    }
    if (second == 'O') {
        if (bytes.size() < 3) return parsed;
        size_t i = 2;  // some terminals put a modifier digit here
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (i >= bytes.size()) return parsed;
        parsed.match = Match::Done;
        parsed.length = i + 1;
        const int modifier = i > 2 ? bytes[2] - '0' : 1;
        if (bytes[i] == 'M') {
            parsed.key = std::string(1, '\r');  // Enter on the keypad
        } else if (const int scan = LetterKey(bytes[i], modifier)) {
            parsed.key = Extended(scan);
        }
        return parsed;
    }
    parsed.match = Match::Done;
    if (const int scan = AltKey(static_cast<unsigned char>(second))) {
        parsed.length = 2;
        parsed.key = Extended(scan);
    } else {
        parsed.length = 1;  // ESC itself; what follows is a key of its own
        parsed.key = std::string(1, Escape);
    }
    return parsed;
}

// The code page 437 byte showing a character; "" when it has none.
std::string Cp437Key(char32_t code) {
    const unsigned char byte = Cp437ByteFor(code);
    return byte != 0 ? std::string(1, static_cast<char>(byte)) : "";
}

Parsed OneByteKey(unsigned char byte) {
    Parsed parsed;
    parsed.match = Match::Done;
    parsed.length = 1;
    parsed.key = std::string(1, byte == 127 ? '\b' : static_cast<char>(byte));
    return parsed;
}

Parsed ParseCharacter(std::string_view bytes, bool utf8) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80 || !utf8) return OneByteKey(lead);
    const Utf8Read read = ReadUtf8(bytes, BrokenUtf8::FirstByteAlone);
    if (read.result == Utf8Read::Result::Broken) return OneByteKey(lead);
    Parsed parsed;
    if (read.result == Utf8Read::Result::Incomplete) return parsed;
    parsed.match = Match::Done;
    parsed.length = read.length;
    parsed.key = Cp437Key(read.code);
    return parsed;
}

// What incomplete bytes mean once nothing more has come: a lone ESC is the
// ESC key ("ESC O" is Alt-O, whose start it shares); of a cut character, the
// first byte is a key of its own.
Parsed StandAlone(std::string_view bytes) {
    if (bytes[0] != Escape) return OneByteKey(static_cast<unsigned char>(bytes[0]));
    Parsed parsed;
    parsed.match = Match::Done;
    parsed.length = 1;
    if (bytes == "\x1bO") {
        parsed.length = 2;
        parsed.key = Extended(AltKey('o'));
    } else {
        parsed.key = std::string(1, Escape);
    }
    return parsed;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, double now) {
    if (bytes.empty()) return;
    // Bytes that waited longer than the wait before these arrived are not
    // their start: an ESC typed, then a letter a moment later, is ESC and the letter.
    Decode(now);
    if (pending_.empty()) pendingSince_ = now;
    pending_.append(bytes);
    Decode(now);
}

void KeyDecoder::Decode(double now) {
    while (!pending_.empty()) {
        Parsed parsed = pending_[0] == Escape ? ParseEscape(pending_) : ParseCharacter(pending_, utf8_);
        if (parsed.match == Match::Incomplete) {
            if (now - pendingSince_ < LoneEscapeWait) return;
            // Nothing more came: the first byte stands alone.
            parsed = StandAlone(pending_);
        }
        if (!parsed.key.empty()) keys_.push_back(parsed.key);
        pending_.erase(0, parsed.length);
        pendingSince_ = now;
    }
}

std::string KeyDecoder::NextKey(double now) {
    Decode(now);
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
}

bool KeyDecoder::HasKey(double now) {
    Decode(now);
    return !keys_.empty();
}

double KeyDecoder::SecondsUntilDecision(double now) const {
    if (pending_.empty()) return -1;
    const double left = pendingSince_ + LoneEscapeWait - now;
    return left > 0 ? left : 0;
}

void KeyDecoder::Reset() {
    pending_.clear();
    keys_.clear();
}
