#pragma once

// How often a screen is painted while output streams, on the sysop's
// terminal and on the watching terminals alike.
constexpr double PaintFrameInterval = 1.0 / 30;
// While the cursor is hidden a redraw is under way (the status line hides it
// around its own): frames wait for its end, unless it takes this long.
constexpr double HiddenCursorPatience = 0.25;

inline bool PaintFrameDue(double secondsSinceLastPaint, bool cursorVisible) {
    return secondsSinceLastPaint >= (cursorVisible ? PaintFrameInterval : HiddenCursorPatience);
}
