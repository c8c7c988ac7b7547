/*
 * Turns a caller's bytes into single-byte keys and cursor position reports. Feed makes characters
 * of the bytes, Character sorts them into keys and escape sequences, and Key queues the keys for
 * Take. An ESC may be a key or the start of a sequence, so its time is kept and Decide settles it
 * once LoneEscapeWait has passed. The times given to the methods must come from one clock.
 */
#include "driver/caller/caller_keys.h"

#include <algorithm>

#include "driver/caller/utf8_reader.h"
#include "listfile/cp437.h"

namespace {

constexpr char32_t Escape = 27;
constexpr char32_t ControlSequenceIntroducer = 0x9B;
constexpr char32_t CarriageReturn = 13;
constexpr char32_t LineFeed = 10;
constexpr char32_t Delete = 127;
constexpr char Backspace = 8;
constexpr int LargestParameter = 9999;

bool ParameterByte(char32_t code) { return code >= 0x30 && code <= 0x3F; }
bool IntermediateByte(char32_t code) { return code >= 0x20 && code <= 0x2F; }
bool FinalByte(char32_t code) { return code >= 0x40 && code <= 0x7E; }

}  // namespace

void CallerKeys::SetUtf8(bool utf8) {
    utf8_ = utf8;
    // Bytes of a half-read character mean nothing in the new encoding.
    partial_.clear();
}

void CallerKeys::Feed(std::string_view bytes, double now) {
    // Settles an old ESC before the new bytes, so a "[" typed long after it is a key and not the
    // start of a sequence.
    Decide(now);
    for (const char c : bytes) {
        if (!utf8_) {
            Character(static_cast<unsigned char>(c), now);
            continue;
        }
        // A byte that breaks a character is read afresh after the '?'.
        partial_ += c;
        while (!partial_.empty()) {
            const Utf8Read read = ReadUtf8(partial_, BrokenUtf8::OneQuestionMark);
            // The unfinished bytes stay in partial_, so a character may be split between two
            // calls.
            if (read.result == Utf8Read::Result::Incomplete) break;
            Character(read.result == Utf8Read::Result::Character ? read.code : U'?', now);
            partial_.erase(0, read.length);
        }
    }
}

size_t CallerKeys::Count(double now) {
    Decide(now);
    return keys_.size();
}

// Needs a queued key, since the queue is not tested here; Count tells whether there is one.
char CallerKeys::Take() {
    const char key = keys_.front();
    keys_.pop_front();
    return key;
}

double CallerKeys::SecondsUntilDecision(double now) const {
    // -1 means nothing is pending; a pending wait gives 0 or more.
    if (stage_ == Stage::Ground) return -1;
    return std::max(0.0, escapeSince_ + LoneEscapeWait - now);
}

bool CallerKeys::TakeCursorReport(int& row, int& column) {
    if (!reportWaiting_) return false;
    reportWaiting_ = false;
    row = reportRow_;
    column = reportColumn_;
    return true;
}

void CallerKeys::Character(char32_t code, double now) {
    switch (stage_) {
    case Stage::Ground:
        if (code == Escape) {
            stage_ = Stage::Escape;
            escapeSince_ = now;
        } else if (code == ControlSequenceIntroducer) {
            stage_ = Stage::Sequence;
            escapeSince_ = now;
            parameterCount_ = 0;
            parameters_[0] = parameters_[1] = 0;
        } else {
            Key(code);
        }
        return;
    case Stage::Escape:
        if (code == '[') {
            stage_ = Stage::Sequence;
            parameterCount_ = 0;
            parameters_[0] = parameters_[1] = 0;
        } else if (code == 'O') {
            stage_ = Stage::SingleShift;
        } else {
            // An ESC and then a key that starts no sequence: both are keys.
            stage_ = Stage::Ground;
            Key(Escape);
            // The character is taken afresh from the ground stage, so a second ESC starts a wait
            // of its own.
            Character(code, now);
        }
        return;
    case Stage::Sequence:
        SequenceCharacter(code);
        // A final byte belongs to the sequence and is used up; any other that ended it, such as a
        // carriage return, still counts as typed.
        if (stage_ == Stage::Ground && !FinalByte(code)) Character(code, now);
        return;
    case Stage::SingleShift:
        stage_ = Stage::Ground;
        // A control key cannot end the sequence; it counts as typed.
        if (code < 0x20 || code >= Delete) Character(code, now);
        return;
    }
}

// A byte inside CSI ... final byte. A byte that has no place there ends the
// sequence unfinished (and is then taken as typed).
void CallerKeys::SequenceCharacter(char32_t code) {
    if (code >= '0' && code <= '9') {
        if (parameterCount_ < 2) {
            int& value = parameters_[parameterCount_];
            // Capping at each digit keeps a long run of digits from overflowing the int.
            value = std::min(value * 10 + static_cast<int>(code - '0'), LargestParameter);
        }
        return;
    }
    if (code == ';') {
        ++parameterCount_;
        return;
    }
    if (ParameterByte(code)) {
        parameterCount_ = 3;  // a private form: never a position report
        return;
    }
    if (IntermediateByte(code)) return;
    stage_ = Stage::Ground;
    // The count is that of the semicolons: ESC [ 24;80 R has one and reports row 24, column 80. A
    // number left out stays 0.
    if (code == 'R' && parameterCount_ == 1) {
        reportWaiting_ = true;
        reportRow_ = parameters_[0];
        reportColumn_ = parameters_[1];
    }
}

void CallerKeys::Key(char32_t code) {
    if (code == CarriageReturn) {
        keys_.push_back('\r');
        afterCarriageReturn_ = true;
        return;
    }
    const bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = false;
    // CR LF and CR NUL make one Enter, and an LF alone makes one too. The flag is cleared by then,
    // so CR LF LF makes two.
    if (code == LineFeed || code == 0) {
        if (afterCarriageReturn) return;
        if (code == LineFeed) {
            keys_.push_back('\r');
            return;
        }
    }
    if (code == Delete) keys_.push_back(Backspace);
    else if (code < 0x80 || !utf8_) keys_.push_back(static_cast<char>(code));
    else keys_.push_back(Cp437FromUnicode(code));
}

void CallerKeys::Decide(double now) {
    if (stage_ == Stage::Ground || now - escapeSince_ < LoneEscapeWait) return;
    const bool loneEscape = stage_ == Stage::Escape;
    stage_ = Stage::Ground;
    // Only a bare ESC becomes a key; a sequence left unfinished for too long is dropped without a
    // trace.
    if (loneEscape) Key(Escape);
}
