/*
 * Turns a key into the bytes a terminal sends for it, which PtyProgram and CallerLine both write
 * out as typed input.
 */
#include "tests/harness/terminal_harness.h"

std::string KeySequence(Key key) {
    switch (key) {
        case Key::Enter: return "\r";
        case Key::Escape: return "\x1b";
        case Key::Backspace: return "\x7f";
        case Key::Tab: return "\t";
        case Key::Up: return "\x1b[A";
        case Key::Down: return "\x1b[B";
        case Key::Right: return "\x1b[C";
        case Key::Left: return "\x1b[D";
        case Key::Home: return "\x1b[H";
        case Key::End: return "\x1b[F";
        case Key::PageUp: return "\x1b[5~";
        case Key::PageDown: return "\x1b[6~";
        case Key::Insert: return "\x1b[2~";
        case Key::Delete: return "\x1b[3~";
        // F1 to F4 begin with ESC O; from F5 on it is ESC [, a number and ~, and the numbers have
        // a gap: F5 is 15, F6 is 17.
        case Key::F1: return "\x1bOP";
        case Key::F2: return "\x1bOQ";
        case Key::F3: return "\x1bOR";
        case Key::F4: return "\x1bOS";
        case Key::F5: return "\x1b[15~";
        case Key::F6: return "\x1b[17~";
        case Key::F7: return "\x1b[18~";
        case Key::F8: return "\x1b[19~";
        case Key::F9: return "\x1b[20~";
        case Key::F10: return "\x1b[21~";
    }
    return "";
}
