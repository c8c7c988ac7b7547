/*
 * Keeps an emulated terminal screen up to date from a descriptor and lets a test wait for what it
 * shows. Attach() starts a thread in ReadLoop(), which passes each chunk to Feed(); that updates
 * the emulator, raises generation_ and wakes the waiters. mutex_ guards the emulator and the state
 * taken from it, because the test thread reads them while the reader writes. Detach() stops the
 * thread through an eventfd and has to come before the owner closes the descriptor.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>

#include "tests/harness/terminal_harness.h"

namespace {

// libvterm's colour indexes are ANSI colour numbers: as PC colours.
constexpr int PcColorOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int PcColor(const VTermColor& color, bool isDefault) {
    if (isDefault) return -1;
    // RGB colours end here, and palette entries from 16 up fall through to the last line; both
    // give -2.
    if (!VTERM_COLOR_IS_INDEXED(&color)) return -2;
    const int index = color.indexed.idx;
    // The two numberings swap the bits for red and blue: ANSI 1, red, becomes 4, and its bright
    // form 9 becomes 8 + 4 = 12.
    if (index < 8) return PcColorOfAnsi[index];
    if (index < 16) return 8 + PcColorOfAnsi[index - 8];
    return -2;
}

// The ranges choose one to four bytes. U+2502, a box line, falls in the third and becomes E2 94
// 82.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    // Static because libvterm keeps a pointer to the table, not a copy. One table serves every
    // screen, as the object itself comes back through self.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            return PropertyChanged(property, value, self);
        };
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without an alternate buffer libvterm turns down the switch to it, and alternateScreen_ would
    // stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
    Detach();
    vterm_free(vterm_);
}

int TerminalScreen::PropertyChanged(int property, void* value, void* self) {
    auto* screen = static_cast<TerminalScreen*>(self);
    const auto* v = static_cast<VTermValue*>(value);
    // Called with the mutex held, from Feed or the reader.
    if (property == VTERM_PROP_CURSORVISIBLE) screen->cursorVisible_ = v->boolean;
    if (property == VTERM_PROP_ALTSCREEN) screen->alternateScreen_ = v->boolean;
    return 1;
}

void TerminalScreen::Resize(int rows, int columns) {
    std::lock_guard lock(mutex_);
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
}

void TerminalScreen::Attach(int fd) {
    // Assigning to a std::thread that is still joinable ends the process, so an earlier reader is
    // stopped first.
    Detach();
    // Made before the thread starts, as ReadLoop() polls stopFd_ from its first round.
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    reader_ = std::thread([this, fd] { ReadLoop(fd); });
}

// Must not be called with mutex_ held: the reader may need it in Feed() before it gets back to
// poll() and sees the stop, and join() would then wait forever. Without a reader it does nothing,
// so repeated calls are fine.
void TerminalScreen::Detach() {
    if (!reader_.joinable()) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(stopFd_, &one, sizeof one);
    reader_.join();
    close(stopFd_);
    stopFd_ = -1;
}

void TerminalScreen::ReadLoop(int fd) {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The stop is looked at before the data, so output still waiting at Detach() is left
        // unread. ended_ is not set on this path, since it is no end of file.
        if (fds[1].revents) return;
        // The descriptor's own revents need no test: a hang-up or an error wakes poll() as well,
        // and read() then tells which case it is.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            Feed(std::string_view(buffer, static_cast<size_t>(got)));
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        break;  // end of file, or EIO once the program's side has closed
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    // The end counts as a change too, so that a wait for Ended() wakes up.
    ++generation_;
    changed_.notify_all();
}

void TerminalScreen::Feed(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    received_.append(bytes);
    ++generation_;
    changed_.notify_all();
}

ScreenCell TerminalScreen::Cell(int row, int column) const {
    std::lock_guard lock(mutex_);
    VTermScreenCell cell{};
    // Rows and columns count from 1 here and from 0 in libvterm, so Cell(1, 1) reads position 0,
    // 0. A cell never written has 0 in chars[0] and is given as a blank.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenCell result;
    result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    result.foreground = PcColor(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    result.background = PcColor(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    result.bold = cell.attrs.bold;
    result.blink = cell.attrs.blink;
    result.reverse = cell.attrs.reverse;
    return result;
}

// Expects mutex_ to be held and does not lock it, because Text() calls this in a loop under its
// own lock and a std::mutex cannot be locked twice by one thread.
std::string TerminalScreen::RowLocked(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
        AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string TerminalScreen::Row(int row) const {
    std::lock_guard lock(mutex_);
    return RowLocked(row);
}

std::string TerminalScreen::Text() const {
    // One lock over all rows makes the text a picture of a single moment, with no chunk fed
    // between two rows.
    std::lock_guard lock(mutex_);
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        text += RowLocked(row);
        if (row < rows_) text += '\n';
    }
    return text;
}

std::pair<int, int> TerminalScreen::Cursor() const {
    std::lock_guard lock(mutex_);
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.row + 1, position.col + 1};
}

bool TerminalScreen::CursorVisible() const {
    std::lock_guard lock(mutex_);
    return cursorVisible_;
}

bool TerminalScreen::AlternateScreen() const {
    std::lock_guard lock(mutex_);
    return alternateScreen_;
}

std::string TerminalScreen::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool TerminalScreen::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool TerminalScreen::WaitUntil(const std::function<bool()>& condition, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            // Noted before the condition is tested: output that arrives during the test moves
            // generation_ past seen, so the wait below returns at once instead of missing it.
            seen = generation_;
        }
        // Called without the lock, because conditions use Text(), Row() or Ended(), which take it
        // themselves. It comes before the deadline check, so even with seconds at 0 it is tested
        // once.
        if (condition()) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::unique_lock lock(mutex_);
        // The 50 ms limit has the condition tested again even without new output, for changes that
        // do not raise generation_, such as a Resize().
        changed_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(50)),
                            [&] { return generation_ != seen; });
    }
}

bool TerminalScreen::WaitForText(std::string_view text, double seconds) {
    if (WaitUntil([&] { return Text().find(text) != std::string::npos; }, seconds)) return true;
    // The screen is read anew for the message, so it can be slightly newer than the one last
    // tested.
    ADD_FAILURE() << "timed out after " << seconds << " s waiting for \"" << text << "\" on the screen:\n"
                  << Text();
    return false;
}

bool TerminalScreen::WaitForRow(int row, std::string_view text, double seconds) {
    if (WaitUntil([&] { return Row(row) == text; }, seconds)) return true;
    ADD_FAILURE() << "timed out after " << seconds << " s waiting for row " << row << " to be \"" << text
                  << "\"; it is \"" << Row(row) << "\"; the screen:\n"
                  << Text();
    return false;
}

void TerminalScreen::WaitForQuiet(double quiet, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto calm = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(quiet));
    std::unique_lock lock(mutex_);
    for (;;) {
        // Each arrival starts the calm period again: with quiet at 0.2 and output 0.15 s after the
        // call, the return comes at about 0.35 s.
        const uint64_t seen = generation_;
        const auto until = std::min(deadline, Clock::now() + calm);
        // The wait gives up the lock, so the reader can go on feeding. False means that nothing
        // came before the calm period or the deadline ran out.
        if (!changed_.wait_until(lock, until, [&] { return generation_ != seen; })) return;
        // Ends the wait under steady output, without adding a failure.
        if (Clock::now() >= deadline) return;
    }
}
