/*
 * Runs the block routines for text cells over every length from 0 to 40 and checks the result byte
 * by byte. These lengths reach the single-byte path, the blocks of 4, 8 and, with SSE2, 16, and
 * the last block that overlaps the one before it. Output goes between guard values, so a store
 * before or after the run shows up.
 */
#include "driver/cell_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// With blocks of 16, a run of 40 takes blocks at 0 and 16 and a last one at 24, which overlaps the
// second by 8.
constexpr size_t Longest = 40;
// No byte the tests copy or store has this value, so a stray store of one of them changes a guard.
constexpr uint8_t Guard = 0xEE;

// Cells with a guard cell on each side, to catch a store outside the run.
std::vector<uint8_t> GuardedCells(size_t count) { return std::vector<uint8_t>(2 * (count + 2), Guard); }

void ExpectGuardsKept(const std::vector<uint8_t>& cells) {
    EXPECT_EQ(cells[0], Guard);
    EXPECT_EQ(cells[1], Guard);
    EXPECT_EQ(cells[cells.size() - 2], Guard);
    EXPECT_EQ(cells[cells.size() - 1], Guard);
}

// Every length across the block sizes, with a control character at every
// position (and none); bytes of 128 and up are plain.
TEST(CellRuns, PlainLengthStopsAtTheFirstControlCharacter) {
    for (size_t count = 0; count <= Longest; ++count) {
        // control == count stands for no control character; the expected length is then count
        // itself.
        for (size_t control = 0; control <= count; ++control) {
            std::vector<uint8_t> bytes(count);
            for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % 2 ? 'A' + i % 26 : 0x80 + i);
            if (control < count) bytes[control] = control % 3 == 0 ? 0x1B : control % 3 == 1 ? '\r' : 0x1F;
            if (control + 1 < count) bytes[count - 1] = '\n';  // a later one does not count
            EXPECT_EQ(PlainLength(bytes.data(), count), control) << "count " << count << ", control at " << control;
        }
    }
}

TEST(CellRuns, CopyPlainCopiesExactlyTheBytesAndFindsAControlCharacter) {
    for (size_t count = 0; count <= Longest; ++count) {
        for (size_t control = 0; control <= count; ++control) {
            std::vector<uint8_t> bytes(count);
            for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % 2 ? 'A' + i % 26 : 0x80 + i);
            // The two ends of the control range: 0x1F, just below the blank, and 0x00.
            if (control < count) bytes[control] = control % 2 == 0 ? 0x1F : 0x00;
            std::vector<uint8_t> copy(count + 2, Guard);
            EXPECT_EQ(CopyPlain(copy.data() + 1, bytes.data(), count), control == count)
                << "count " << count << ", control at " << control;
            // The copy goes on past a control character; only the return value tells of it.
            EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 1, copy.end() - 1), bytes) << "count " << count;
            EXPECT_EQ(copy.front(), Guard);
            EXPECT_EQ(copy.back(), Guard);
        }
    }
}

TEST(CellRuns, StoreCellsWritesEachCharacterWithTheAttributeAndNothingElse) {
    for (size_t count = 0; count <= Longest; ++count) {
        std::vector<uint8_t> characters(count);
        // Steps of 7 make neighbours differ. At i = 32 the value wraps (0x20 + 224 is 0x100,
        // stored as 0x00), so control characters are stored as well.
        for (size_t i = 0; i < count; ++i) characters[i] = static_cast<uint8_t>(0x20 + i * 7);
        std::vector<uint8_t> cells = GuardedCells(count);
        StoreCells(cells.data() + 2, characters.data(), count, 0x1E);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(cells[2 + 2 * i], characters[i]) << "count " << count << ", cell " << i;
            EXPECT_EQ(cells[3 + 2 * i], 0x1E) << "count " << count << ", cell " << i;
        }
        ExpectGuardsKept(cells);
    }
}

TEST(CellRuns, FillCellsFillsExactlyTheRun) {
    for (size_t count = 0; count <= Longest; ++count) {
        std::vector<uint8_t> cells = GuardedCells(count);
        FillCells(cells.data() + 2, count, ' ', 0x47);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(cells[2 + 2 * i], ' ') << "count " << count;
            EXPECT_EQ(cells[3 + 2 * i], 0x47) << "count " << count;
        }
        ExpectGuardsKept(cells);
    }
}

}  // namespace
