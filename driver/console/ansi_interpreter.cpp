// The ANSI interpreter of a console window: ESC "[" parameters and a final
// byte. Control characters never reach it, so a sequence survives a CR or LF
// in its middle, and its state carries over from one WindowWrite to the next.
#include <algorithm>
#include <iterator>

#include "driver/console/console_window.h"
#include "listfile/ansi_color_order.h"

namespace {

// Works on the PC attribute layout that the masks show: foreground in the low three bits, bright
// in 0x08, background in 0x70, blink in 0x80. Swapping (7) exchanges the two colours and leaves
// bright and blink in place, so 0x1E becomes 0x08 | 0x60 | 0x01 = 0x69. A number with no meaning
// here returns the attribute unchanged.
uint8_t ApplyGraphicRendition(uint8_t attribute, int value) {
    switch (value) {
        case 0: return 7;
        case 1: return attribute | 0x08;
        case 2: return attribute & ~0x08;
        case 4: return (attribute & 0xF8) | 1;
        case 5: return attribute | 0x80;
        case 7: return (attribute & 0x88) | ((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07);
        case 8: return 0;
        default: break;
    }
    // The mask keeps bright, blink and background, so "1;31" on 7 goes to 0x0F and then to 0x0C.
    if (value >= 30 && value <= 37) return (attribute & 0xF8) | PcColorOfAnsi(value - 30);
    if (value >= 40 && value <= 47) return (attribute & 0x8F) | (PcColorOfAnsi(value - 40) << 4);
    return attribute;
}

void MoveBy(ConsoleWindow& window, int rows, int columns) {
    window.cursorRow += rows;
    window.cursorColumn += columns;
    LimitCursor(window);
}

// Acts on the final byte of a sequence; false when it is to be drawn instead.
bool ActOnFinalByte(ConsoleWindow& window, uint8_t final) {
    // The last parameter given counts; one left out is still 0 from ResetAnsiState, and a movement
    // takes 0 as 1.
    const int current = window.parameters[window.parameterIndex];
    const int count = current == 0 ? 1 : current;
    switch (final) {
        case 'A': MoveBy(window, -count, 0); return true;
        case 'B': MoveBy(window, count, 0); return true;
        case 'C': MoveBy(window, 0, count); return true;
        case 'D': MoveBy(window, 0, -count); return true;
        case 'H':
        case 'f':
            // Parameters count from 1 and the cursor from 0, so "5;10" becomes row 4, column 9.
            // They are screen positions, not offsets in the window, hence the limiting.
            window.cursorRow = std::max<int>(window.parameters[0], 1) - 1;
            window.cursorColumn = std::max<int>(window.parameters[1], 1) - 1;
            LimitCursor(window);
            return true;
        case 's':
            window.savedRow = window.cursorRow;
            window.savedColumn = window.cursorColumn;
            return true;
        case 'u':
            window.cursorRow = window.savedRow;
            window.cursorColumn = window.savedColumn;
            // The saved place may lie outside the window, as when nothing was saved in window 2.
            LimitCursor(window);
            return true;
        case 'J':
            // Returning false has the J drawn as text.
            if (current != 2) return false;
            ClearWindow(window);
            return true;
        case 'K': BlankCells(window, window.cursorRow, window.cursorColumn, window.right); return true;
        case 'h':
            if (current == 7) window.wordWrap = true;
            return true;
        case 'l': window.wordWrap = false; return true;
        case 'm':
            // Each number acts on the result of the one before. ESC[m alone still has one
            // parameter, 0, and so resets to 7.
            for (int i = 0; i <= window.parameterIndex; ++i) {
                window.attribute = ApplyGraphicRendition(window.attribute, window.parameters[i]);
            }
            return true;
        default: return false;
    }
}

void TakeParameterByte(ConsoleWindow& window, uint8_t character) {
    if (character == '=') return;
    if (character == ';') {
        // Further semicolons stay on the last slot, which keeps the index inside the array.
        window.parameterIndex = std::min(window.parameterIndex + 1, AnsiParameterCount - 1);
        return;
    }
    if (character >= '0' && character <= '9') {
        uint16_t& value = window.parameters[window.parameterIndex];
        value = static_cast<uint16_t>(value * 10 + (character - '0'));
        return;
    }
    // The state ends first, so the next byte is text again whatever the final byte does.
    window.ansiState = AnsiState::None;
    if (!ActOnFinalByte(window, character)) StoreCharacter(window, character);
}

}  // namespace

void ResetAnsiState(ConsoleWindow& window) {
    window.ansiState = AnsiState::None;
    // Digits accumulate onto these values, so they must be zero before a new sequence.
    std::fill(std::begin(window.parameters), std::end(window.parameters), 0);
    window.parameterIndex = 0;
}

void AnsiCharacter(ConsoleWindow& window, uint8_t character) {
    switch (window.ansiState) {
        case AnsiState::None:
            if (character == 27) {
                ResetAnsiState(window);
                window.ansiState = AnsiState::AfterEscape;
            } else {
                StoreCharacter(window, character);
            }
            return;
        case AnsiState::AfterEscape:
            if (character == '[') {
                window.ansiState = AnsiState::InParameters;
            } else {
                window.ansiState = AnsiState::None;
                StoreCharacter(window, character);
            }
            return;
        case AnsiState::InParameters: TakeParameterByte(window, character); return;
    }
}
