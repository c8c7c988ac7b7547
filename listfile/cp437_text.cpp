/*
 * Converts whole texts between the two encodings, one character at a time. Utf8ToCp437 and IsUtf8
 * both step through DecodeUtf8, so they agree on what is malformed; the first puts in a '?' and
 * goes on, the second stops.
 */
#include "listfile/cp437_text.h"

#include <cstddef>

#include "listfile/cp437.h"

namespace {

// Decodes the character at text[at]; length receives its bytes (1 for a
// malformed one, which yields no code).
bool DecodeUtf8(std::string_view text, std::size_t at, char32_t& code, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Set before any check, so a failure moves the caller on by one byte and the bytes after it
    // are tried as new characters.
    length = 1;
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    // least is the smallest code that needs this many bytes: C0 AF gives 0x2F, below 0x80, and is
    // refused as overlong.
    std::size_t more = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) more = 1, code = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) more = 2, code = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) more = 3, code = lead & 0x07, least = 0x10000;
    else return false;
    // at + more is the index of the last byte, which must lie inside text.
    if (at + more >= text.size()) return false;
    for (std::size_t i = 1; i <= more; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    length = more + 1;
    return true;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) AppendCp437AsUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t code = 0;
        std::size_t length = 1;
        if (!DecodeUtf8(utf8, at, code, length)) out += '?';
        else if (code < 0x80) out += static_cast<char>(code);
        else out += Cp437FromUnicode(code);
        // length is at least 1 even for a malformed byte, so the loop ends.
        at += length;
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        std::size_t length = 1;
        if (!DecodeUtf8(text, at, code, length)) return false;
        at += length;
    }
    return true;
}
