#include "driver/video_memory.h"

#include <array>
#include <cstring>

#include "driver/console.h"
#include "driver/console_window.h"
#include "driver/local_terminal_hooks.h"

namespace {

// Freshly cleared PC text cells: blanks in light grey on black.
template <size_t Size>
std::array<uint8_t, Size> Cleared() {
    std::array<uint8_t, Size> cells{};
    for (size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    return cells;
}

// Pages 1 to 3; page 0 is the shown page below.
constexpr size_t OtherPagesSize = VideoPageSize * (VideoPageCount - 1);
std::array<uint8_t, OtherPagesSize> otherPages = Cleared<OtherPagesSize>();
HardwareCursor cursor;
uint32_t looks = 0;

// The shown page lives in a longer strip of rows: scrolling it from its top
// row moves where it starts instead of moving its cells, and once the strip
// is used up the page goes back to the strip's start in one move.
constexpr size_t RowBytes = 2 * ScreenColumns;
constexpr int StripRows = 8 * ScreenRows;
std::array<uint8_t, StripRows * RowBytes> strip = Cleared<StripRows * RowBytes>();
int shownOrigin = 0;  // the strip row the shown page starts at

uint8_t* ShownPage() { return strip.data() + shownOrigin * RowBytes; }

}  // namespace

uint8_t* DrawingPage(int page) { return page == 0 ? ShownPage() : otherPages.data() + (page - 1) * VideoPageSize; }

uint8_t* VideoPage(int page) {
    DrawHeldRows();
    return DrawingPage(page);
}

void ScrollShownPageUp(int bottom) {
    if (shownOrigin + ScreenRows >= StripRows) {
        std::memmove(strip.data(), ShownPage(), ScreenRows * RowBytes);
        shownOrigin = 0;
    }
    // The rows under the rectangle keep their place on the screen: each moves
    // one row down the strip, the lowest first, a whole row at a time.
    uint8_t* page = ShownPage();
    for (int row = ScreenRows - 1; row > bottom; --row)
        std::memcpy(page + (row + 1) * RowBytes, page + row * RowBytes, RowBytes);
    ++shownOrigin;
}

uint8_t* VideoMemory() {
    LocalTerminalStartOnce();
    ++looks;
    return VideoPage(0);
}

uint32_t VideoMemoryLookCount() { return looks; }

void VideoMemoryChanged() {
    LocalTerminalStartOnce();
    LocalTerminalScreenChanged();
}

HardwareCursor LocalHardwareCursor() { return cursor; }

// Only records the position; unlike ShowLocalCursor, it reports no screen change.
void MoveHardwareCursor(int row, int column) {
    cursor.row = row;
    cursor.column = column;
}

void ShowLocalCursor(bool visible) {
    LocalTerminalStartOnce();
    cursor.visible = visible;
    LocalTerminalScreenChanged();
}
