/*
 * Keeps the page bytes, the hardware cursor and the view's callbacks as state shared by the whole
 * console. Code that draws writes straight through the pointer from VideoPage, so the view hears
 * of new cells only when NotifyConsoleChanged is called.
 */
#include "driver/console/video_memory.h"

#include <array>

#include "driver/console/console.h"
#include "driver/console/console_window.h"

namespace {

// A freshly cleared PC text screen: blanks in light grey on black.
std::array<uint8_t, VideoPageSize * VideoPageCount> MakeClearedPages() {
    std::array<uint8_t, VideoPageSize * VideoPageCount> pages{};
    for (size_t i = 0; i < pages.size(); i += 2) {
        pages[i] = ' ';
        pages[i + 1] = 0x07;
    }
    return pages;
}

std::array<uint8_t, VideoPageSize * VideoPageCount> pages = MakeClearedPages();
HardwareCursor cursor;
ConsoleView view;

}  // namespace

// With pages of 4096 bytes, page 2 starts at byte 8192.
uint8_t* VideoPage(int page) { return pages.data() + page * VideoPageSize; }

uint8_t* VideoMemory() { return VideoPage(0); }

void VideoMemoryChanged() { NotifyConsoleChanged(); }

HardwareCursor LocalHardwareCursor() { return cursor; }

// Unlike ShowLocalCursor, this doesn't notify the view.
void MoveHardwareCursor(int row, int column) {
    cursor.row = row;
    cursor.column = column;
}

void ShowLocalCursor(bool visible) {
    if (cursor.visible == visible) return;
    cursor.visible = visible;
    NotifyConsoleChanged();
}

void ShowConsoleOn(const ConsoleView& shownOn) { view = shownOn; }

void NotifyConsoleChanged() {
    if (view.changed != nullptr) view.changed();
}

void RingConsoleBell() {
    if (view.bell != nullptr) view.bell();
}
