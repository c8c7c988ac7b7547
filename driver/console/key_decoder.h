#pragma once
#include <deque>
#include <string>
#include <string_view>

// Turns the bytes a terminal sends for its keys into PC keys: an ordinary key
// is one character; a function, cursor or Alt key is "\0" and its PC scan
// code. Understands what xterm, VT220 terminals, the Linux console and
// tmux/screen send. An ESC with nothing behind it for LoneEscapeWait seconds
// is the ESC key. Times are seconds on any steady clock.
//
// From a UTF-8 terminal a character is its code page 437 byte (none when the
// code page lacks it), and a byte that starts no valid character, or one cut
// short, is one key as it stands. From a terminal with another character set
// (SetUtf8(false)), every byte outside an escape sequence is one key as it
// stands.
class KeyDecoder {
public:
    static constexpr double LoneEscapeWait = 0.04;

    void SetUtf8(bool utf8) { utf8_ = utf8; }

    void Feed(std::string_view bytes, double now);
    // The next whole key, or "" when none is complete at `now`.
    std::string NextKey(double now);
    bool HasKey(double now);
    // Seconds until pending bytes must be decided on; negative when nothing waits.
    double SecondsUntilDecision(double now) const;
    void Reset();

private:
    void Decode(double now);

    bool utf8_ = true;
    std::string pending_;
    double pendingSince_ = 0;
    std::deque<std::string> keys_;
};
