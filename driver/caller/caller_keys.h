#pragma once
#include <deque>
#include <string>
#include <string_view>

// Turns what a caller's terminal sends into the keys the kit takes, on every
// kind of line:
// - Enter: CR, CR LF, CR NUL and a lone LF are each one CR (an LF or NUL
//   right after a CR is dropped);
// - DEL (127), which most terminals send for Backspace, is BS (8);
// - escape sequences (ESC [ ... final byte, ESC O + one byte, and the 8-bit
//   CSI ... final byte) are taken whole and dropped; an ESC that no sequence
//   follows within LoneEscapeWait seconds stays an ESC;
// - from a UTF-8 terminal, each character becomes its code page 437 byte, or
//   '?' when it has none; otherwise every byte is a character as it stands.
// A cursor position report (CSI row ; column R) is kept for the one who asked.
// Pure: times are seconds on any steady clock, given by the caller.
class CallerKeys {
public:
    static constexpr double LoneEscapeWait = 0.25;

    void SetUtf8(bool utf8);
    void Feed(std::string_view bytes, double now);
    // Keys complete at `now`.
    size_t Count(double now);
    // The oldest complete key; only when Count() is above 0.
    char Take();
    // Seconds until a pending ESC or sequence is decided on; negative when none waits.
    double SecondsUntilDecision(double now) const;
    // The last cursor position report, taken once: false when none came.
    bool TakeCursorReport(int& row, int& column);

private:
    enum class Stage { Ground, Escape, Sequence, SingleShift };

    void Character(char32_t code, double now);
    void SequenceCharacter(char32_t code);
    void Key(char32_t code);
    void Decide(double now);

    bool utf8_ = false;
    std::string partial_;  // the start of a UTF-8 character, the rest to come
    Stage stage_ = Stage::Ground;
    double escapeSince_ = 0;
    int parameters_[2] = {0, 0};
    int parameterCount_ = 0;
    bool afterCarriageReturn_ = false;
    bool reportWaiting_ = false;
    int reportRow_ = 0;
    int reportColumn_ = 0;
    std::deque<char> keys_;
};
