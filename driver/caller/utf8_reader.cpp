/*
 * Decodes the one character at the start of a run of bytes, or reports it as incomplete or broken.
 * The lead byte sets how many continuations to gather, and the finished code is then checked for
 * its range.
 */
#include "driver/caller/utf8_reader.h"

namespace {

// Continuation bytes a first byte announces; -1 for a byte that starts none.
int ContinuationsAfter(unsigned char lead) {
    if (lead < 0x80) return 0;
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return -1;
}

// Neither written longer than it needs nor outside Unicode.
bool WellFormed(char32_t code, int continuations) {
    if (continuations == 1) return code >= 0x80;
    if (continuations == 2) return code >= 0x800 && (code < 0xD800 || code > 0xDFFF);
    return code >= 0x10000 && code <= 0x10FFFF;
}

Utf8Read Broken(size_t brokenLength, BrokenUtf8 rule) {
    Utf8Read read;
    read.result = Utf8Read::Result::Broken;
    // For E2 95 followed by x, the first rule takes two bytes and the other takes one.
    read.length = rule == BrokenUtf8::OneQuestionMark ? brokenLength : 1;
    return read;
}

}  // namespace

Utf8Read ReadUtf8(std::string_view bytes, BrokenUtf8 rule) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const int continuations = ContinuationsAfter(lead);
    if (continuations < 0) return Broken(1, rule);
    // The mask is one bit wider than the lead's payload, but that bit is the zero ending the
    // length mark: C3 gives 3.
    char32_t code = lead & (0x7F >> continuations);
    for (int i = 1; i <= continuations; ++i) {
        // Bytes are checked in order, so E2 alone is incomplete while E2 x is already broken.
        if (static_cast<size_t>(i) >= bytes.size()) return Utf8Read{};
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // i leaves out the offending byte, which stays to be read as the start of the next
        // character.
        if ((byte & 0xC0) != 0x80) return Broken(i, rule);
        // E2 95 90 goes from 2 to 0x95 to 0x2550.
        code = (code << 6) | (byte & 0x3F);
    }
    const size_t length = static_cast<size_t>(continuations) + 1;
    // ASCII must skip this check, as WellFormed would treat a count of 0 like 3. C0 AF gives 0x2F,
    // below 0x80, and is broken.
    if (continuations > 0 && !WellFormed(code, continuations)) return Broken(length, rule);
    Utf8Read read;
    read.result = Utf8Read::Result::Character;
    read.length = length;
    read.code = code;
    return read;
}
