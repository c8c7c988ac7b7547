/*
 * Checks the screen-save file byte by byte against real files in a temporary directory. Each test
 * starts from a patterned screen, and the reading tests load into a separate array so that
 * restored bytes can be told from those already there. The later tests feed in damaged images and
 * awkward things under the file's name, and expect a refusal with nothing changed.
 */
#include "kit/supervision/screen_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/console/console.h"

namespace {

namespace fs = std::filesystem;

class ScreenSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("screen_save_test." + std::to_string(getpid()));
        fs::create_directories(dir);
        path = (dir / ScreenSaveFileName).string();
        // Adding i / 256 keeps the pattern from repeating every 256 bytes: cell 0 holds 0 but cell
        // 256 holds 1, so cells shifted by a whole block are noticed.
        for (int i = 0; i < VideoMemorySize; ++i) cells[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<uint8_t> FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
    std::string path;
    std::array<uint8_t, VideoMemorySize> cells{};
};

TEST_F(ScreenSaveTest, FileHoldsMarkerSegmentOffsetCountThenTheCells) {
    bool created = false;
    ASSERT_TRUE(WriteScreenSave(path, static_cast<int16_t>(0xB800), cells.data(), created));
    EXPECT_TRUE(created);
    const std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4007u);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 7);
    // Segment 0xB800 is 00 B8, offset 0 is 00 00, and the count 4000 is 0x0FA0, stored as A0 0F.
    EXPECT_EQ(header, (std::vector<uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), bytes.begin() + 7));
    EXPECT_EQ(ScreenSaveImage(static_cast<int16_t>(0xB800), cells.data()), bytes);
}

TEST_F(ScreenSaveTest, MonochromeSegmentIsRecorded) {
    const std::vector<uint8_t> image = ScreenSaveImage(static_cast<int16_t>(0xB000), cells.data());
    EXPECT_EQ(image[1], 0x00);
    EXPECT_EQ(image[2], 0xB0);
}

TEST_F(ScreenSaveTest, ReadBackRestoresEveryCell) {
    bool created = false;
    ASSERT_TRUE(WriteScreenSave(path, static_cast<int16_t>(0xB800), cells.data(), created));
    // Starts as zeros, so a match with the pattern can only come from the file.
    std::array<uint8_t, VideoMemorySize> restored{};
    ASSERT_TRUE(ReadScreenSave(path, static_cast<int16_t>(0xB800), restored.data()));
    EXPECT_EQ(restored, cells);
}

TEST_F(ScreenSaveTest, ReplacesAnOlderLongerFile) {
    // 5000 bytes are more than the 4007 of a full image, so a tail would remain if the old file
    // were not emptied first.
    WriteFile(std::vector<uint8_t>(5000, 0x41));
    bool created = false;
    ASSERT_TRUE(WriteScreenSave(path, 0, cells.data(), created));
    EXPECT_EQ(FileBytes().size(), 4007u);
}

TEST_F(ScreenSaveTest, ImageOfPartOfTheScreenGoesToItsRecordedOffset) {
    // One row (160 bytes) recorded at the offset of row 3.
    std::vector<uint8_t> image{0xFD, 0x00, 0xB8, 0x40, 0x01, 0xA0, 0x00};
    image.insert(image.end(), 160, 0x58);
    WriteFile(image);
    std::array<uint8_t, VideoMemorySize> screen{};
    ASSERT_TRUE(ReadScreenSave(path, static_cast<int16_t>(0xB800), screen.data()));
    for (int i = 0; i < VideoMemorySize; ++i) {
        // Offset 0x0140 is 320, two rows of 160 bytes, and the count 0x00A0 is 160, so bytes 320
        // to 479 change and the rest must stay 0.
        const bool inRow3 = i >= 320 && i < 480;
        ASSERT_EQ(screen[i], inRow3 ? 0x58 : 0x00) << "byte " << i;
    }
}

TEST_F(ScreenSaveTest, UnusableFilesLeaveTheScreenUntouched) {
    const std::vector<uint8_t> good = ScreenSaveImage(static_cast<int16_t>(0xB800), cells.data());
    // Gives a copy of the good image with one byte changed, so each such case fails for a single
    // reason.
    auto with = [&](int index, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[index] = value;
        return bytes;
    };
    std::vector<uint8_t> longer = good;
    // Makes 4008 bytes while the header still counts 4000 cells; the reader's buffer has room for
    // just that one extra byte, which gives the file away.
    longer.push_back(0);
    // Offset 0x0F10 is 3856, and 160 more bytes end at 4016, past the 4000 of the screen, although
    // the file's length agrees with its count.
    std::vector<uint8_t> beyondScreen{0xFD, 0x00, 0xB8, 0x10, 0x0F, 0xA0, 0x00};
    beyondScreen.insert(beyondScreen.end(), 160, 0x58);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut short", {0xFD, 0x00, 0xB8}},
        {"cells cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"longer than its count", longer},
        {"wrong marker", with(0, 0xFE)},
        {"other segment", with(2, 0xB0)},
        {"reaches beyond the screen", beyondScreen},
    };
    for (const auto& c : cases) {
        WriteFile(c.bytes);
        std::array<uint8_t, VideoMemorySize> screen{};
        // A filler that is neither zero nor the 0x58 of the image beyond the screen, so a partial
        // copy or a cleared screen would show.
        screen.fill(0x20);
        EXPECT_FALSE(ReadScreenSave(path, static_cast<int16_t>(0xB800), screen.data())) << c.what;
        EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t b) { return b == 0x20; })) << c.what;
    }
    fs::remove(path);
    std::array<uint8_t, VideoMemorySize> screen{};
    EXPECT_FALSE(ReadScreenSave(path, static_cast<int16_t>(0xB800), screen.data())) << "missing";
}

TEST_F(ScreenSaveTest, WriteFailuresAreReported) {
    // Set to true beforehand, so the check below proves that a failed open resets it.
    bool created = true;
    EXPECT_FALSE(WriteScreenSave((dir / "no-such-dir" / ScreenSaveFileName).string(), 0, cells.data(), created));
    EXPECT_FALSE(created);

    // A link planted under the name is not followed: its target stays as it was.
    const fs::path target = dir / "target";
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // link is tried.
    std::ofstream(target) << "keep";
    fs::create_symlink(target, path);
    // The directory itself is writable here, so the refusal comes from the link alone.
    EXPECT_FALSE(WriteScreenSave(path, 0, cells.data(), created));
    EXPECT_FALSE(created);
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(ReadScreenSave(path, 0, cells.data()));

    // A pipe under the name neither blocks the door nor counts as the file.
    fs::remove(path);
    // Nobody holds the other end, so an ordinary open would wait for ever. Opening for writing
    // fails at once, while opening for reading succeeds and is turned down by the file type check.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(WriteScreenSave(path, 0, cells.data(), created));
    EXPECT_FALSE(created);
    EXPECT_FALSE(ReadScreenSave(path, 0, cells.data()));
}

}  // namespace
