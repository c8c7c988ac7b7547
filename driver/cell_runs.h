#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 where the machine has it; CELL_RUNS_PORTABLE builds the portable
// form, which other machines use, for its tests.
#if defined(__SSE2__) && !defined(CELL_RUNS_PORTABLE)
#define CELL_RUNS_SSE2 1
#include <emmintrin.h>
#endif

// Runs of PC text cells (a character byte, then an attribute byte) in video
// memory: the hot path of everything the console writes. A run is handled a
// block at a time, and its last block overlaps the one before it rather than
// ending in single bytes: the overlap is looked at or stored twice, alike.

static_assert(std::endian::native == std::endian::little, "cells are laid out for a little-endian machine");

namespace cell_runs {

// One in the low byte of each of four cells.
constexpr uint64_t CellLanes = 0x0001000100010001;

// A word of bytes: the first byte below the blank sets its high bit (later
// ones may too); bytes of 128 and up never do.
template <typename Word>
Word ControlHighBits(const uint8_t* bytes) {
    constexpr Word Ones = static_cast<Word>(0x0101010101010101), Highs = static_cast<Word>(0x8080808080808080);
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return (word - Ones * ' ') & ~word & Highs;
}

// The first control character in the word of bytes at `at`, or `none`.
template <typename Word>
size_t FirstControlIn(const uint8_t* bytes, size_t at, size_t none) {
    const Word control = ControlHighBits<Word>(bytes + at);
    return control != 0 ? at + static_cast<size_t>(std::countr_zero(control) / 8) : none;
}

#if !defined(CELL_RUNS_SSE2)
// Four characters as four cells with the attribute lanes.
inline void StoreFour(uint8_t* cells, const uint8_t* characters, uint64_t attributeLanes) {
    uint32_t four;
    std::memcpy(&four, characters, 4);
    uint64_t spread = four;
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFF;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FF;
    const uint64_t stored = spread | attributeLanes;
    std::memcpy(cells, &stored, 8);
}
#endif

#if defined(CELL_RUNS_SSE2)
// All ones in each lane that holds no control character.
inline __m128i PlainLanes(__m128i v) { return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(' ')), v); }

inline size_t FirstControlInSixteen(const uint8_t* bytes, size_t at, size_t none) {
    const __m128i plain = PlainLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    const unsigned control = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFF;
    return control != 0 ? at + static_cast<size_t>(std::countr_zero(control)) : none;
}

inline void StoreSixteen(uint8_t* cells, const uint8_t* characters, __m128i attributes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(v, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 16), _mm_unpackhi_epi8(v, attributes));
}

inline void StoreEight(uint8_t* cells, const uint8_t* characters, __m128i attributes) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(characters));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(v, attributes));
}

inline void StoreFourCells(uint8_t* cells, const uint8_t* characters, __m128i attributes) {
    int32_t four;
    std::memcpy(&four, characters, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), attributes));
}
#endif

// The first control character among count bytes (at least Block of them),
// found by look(bytes, at, none) a block at a time: the bytes before an
// overlapping last block are plain, so what it finds lies at or after them.
template <size_t Block, typename Look>
size_t FirstControlInBlocks(const uint8_t* bytes, size_t count, Look look) {
    size_t at = 0;
    for (; at + Block <= count; at += Block)
        if (const size_t found = look(bytes, at, count); found != count) return found;
    return at == count ? count : look(bytes, count - Block, count);
}

// Calls store(at) for each block of count (at least Block), the last one
// overlapping the one before it.
template <size_t Block, typename Store>
void ForEachBlock(size_t count, Store store) {
    size_t at = 0;
    for (; at + Block <= count; at += Block) store(at);
    if (at < count) store(count - Block);
}

// Copies count bytes (at least one word of them) a word at a time; true when
// none is a control character.
template <typename Word>
bool CopyWords(uint8_t* to, const uint8_t* from, size_t count) {
    Word control = 0;
    ForEachBlock<sizeof(Word)>(count, [&](size_t at) {
        control |= ControlHighBits<Word>(from + at);
        std::memcpy(to + at, from + at, sizeof(Word));
    });
    return control == 0;
}

}  // namespace cell_runs

// How many leading bytes are no control character (the escape is one).
inline size_t PlainLength(const uint8_t* bytes, size_t count) {
    using namespace cell_runs;
#if defined(CELL_RUNS_SSE2)
    if (count >= 16) return FirstControlInBlocks<16>(bytes, count, FirstControlInSixteen);
#endif
    if (count >= 8) return FirstControlInBlocks<8>(bytes, count, FirstControlIn<uint64_t>);
    if (count >= 4) return FirstControlInBlocks<4>(bytes, count, FirstControlIn<uint32_t>);
    size_t length = 0;
    while (length < count && bytes[length] >= ' ') ++length;
    return length;
}

// Copies count bytes; true when none of them is a control character.
inline bool CopyPlain(uint8_t* to, const uint8_t* from, size_t count) {
    using namespace cell_runs;
#if defined(CELL_RUNS_SSE2)
    if (count >= 16) {
        __m128i plain = _mm_set1_epi8(-1);
        ForEachBlock<16>(count, [&](size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            plain = _mm_and_si128(plain, PlainLanes(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
        });
        return _mm_movemask_epi8(plain) == 0xFFFF;
    }
#endif
    if (count >= 8) return CopyWords<uint64_t>(to, from, count);
    if (count >= 4) return CopyWords<uint32_t>(to, from, count);
    bool plain = true;
    for (size_t i = 0; i < count; ++i) {
        to[i] = from[i];
        plain &= from[i] >= ' ';
    }
    return plain;
}

// Stores count characters, each with the attribute, into consecutive cells.
inline void StoreCells(uint8_t* cells, const uint8_t* characters, size_t count, uint8_t attribute) {
    using namespace cell_runs;
    if (count < 4) {
        for (size_t i = 0; i < count; ++i) {
            cells[2 * i] = characters[i];
            cells[2 * i + 1] = attribute;
        }
        return;
    }
#if defined(CELL_RUNS_SSE2)
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    if (count >= 16)
        ForEachBlock<16>(count, [&](size_t at) { StoreSixteen(cells + 2 * at, characters + at, attributes); });
    else if (count >= 8)
        ForEachBlock<8>(count, [&](size_t at) { StoreEight(cells + 2 * at, characters + at, attributes); });
    else
        ForEachBlock<4>(count, [&](size_t at) { StoreFourCells(cells + 2 * at, characters + at, attributes); });
#else
    const uint64_t attributeLanes = uint64_t{attribute} * (CellLanes << 8);
    ForEachBlock<4>(count, [&](size_t at) { StoreFour(cells + 2 * at, characters + at, attributeLanes); });
#endif
}

// Fills count consecutive cells with one character in one attribute.
inline void FillCells(uint8_t* cells, size_t count, uint8_t character, uint8_t attribute) {
    using namespace cell_runs;
    const uint64_t four = (character | uint64_t{attribute} << 8) * CellLanes;
    size_t i = 0;
#if defined(CELL_RUNS_SSE2)
    const __m128i eight = _mm_set1_epi64x(static_cast<long long>(four));
    for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * i), eight);
#endif
    for (; i + 4 <= count; i += 4) std::memcpy(cells + 2 * i, &four, 8);
    for (; i < count; ++i) std::memcpy(cells + 2 * i, &four, 2);
}
