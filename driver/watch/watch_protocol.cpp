#include "driver/watch/watch_protocol.h"

#include <algorithm>

namespace {

constexpr size_t HelloLength = 7;
constexpr size_t SizeLength = 4;

// Whether a frame of this kind byte may have this length: a kind unknown, or
// a fixed-length message of another length, is malformed.
bool KindAndLengthFit(uint8_t kind, size_t length) {
    switch (static_cast<WatchKind>(kind)) {
        case WatchKind::Hello: return length == HelloLength;
        case WatchKind::Size: return length == SizeLength;
        case WatchKind::TakeKeyboard:
        case WatchKind::Repaint:
        case WatchKind::ShellDone: return length == 0;
        case WatchKind::Keys:
        case WatchKind::Frame: return length > 0;
        case WatchKind::Info:
        case WatchKind::Notice:
        case WatchKind::End:
        case WatchKind::Shell: return true;
    }
    return false;
}

class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : rest_(payload) {}
    bool Number(int& value) {
        if (rest_.size() < 2) return false;
        value = static_cast<uint8_t>(rest_[0]) << 8 | static_cast<uint8_t>(rest_[1]);
        rest_.remove_prefix(2);
        return true;
    }
    bool Text(std::string& text) {
        int length = 0;
        if (!Number(length) || rest_.size() < static_cast<size_t>(length)) return false;
        text.assign(rest_.substr(0, static_cast<size_t>(length)));
        rest_.remove_prefix(static_cast<size_t>(length));
        return true;
    }
    bool Byte(char& value) {
        if (rest_.empty()) return false;
        value = rest_[0];
        rest_.remove_prefix(1);
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

bool SideFits(int side) { return side >= 1 && side <= WatchMaxTerminalSide; }

}  // namespace

void AppendWatchFrame(std::string& out, WatchKind kind, std::string_view payload) {
    payload = payload.substr(0, WatchMaxPayload);
    out += static_cast<char>(kind);
    AppendWatchNumber(out, static_cast<int>(payload.size()));
    out += payload;
}

void AppendWatchFrames(std::string& out, WatchKind kind, std::string_view payload) {
    while (!payload.empty()) {
        const size_t piece = std::min(payload.size(), WatchMaxPayload);
        AppendWatchFrame(out, kind, payload.substr(0, piece));
        payload.remove_prefix(piece);
    }
}

void AppendWatchNumber(std::string& out, int value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void AppendWatchText(std::string& out, std::string_view text) {
    text = text.substr(0, WatchMaxPayload);
    AppendWatchNumber(out, static_cast<int>(text.size()));
    out += text;
}

bool ReadWatchText(std::string_view payload, std::string& text) {
    PayloadReader reader(payload);
    return reader.Text(text) && reader.AtEnd();
}

std::string WatchHelloPayload(const WatchHello& hello) {
    std::string payload;
    payload += static_cast<char>(WatchProtocolVersion);
    payload += hello.purpose;
    payload += hello.utf8 ? WatchCharsetUtf8 : WatchCharsetCp437;
    AppendWatchNumber(payload, hello.rows);
    AppendWatchNumber(payload, hello.columns);
    return payload;
}

bool ReadWatchHello(std::string_view payload, WatchHello& hello) {
    PayloadReader reader(payload);
    char version = 0;
    char charset = 0;
    const bool read = reader.Byte(version) && static_cast<uint8_t>(version) == WatchProtocolVersion &&
                      reader.Byte(hello.purpose) &&
                      (hello.purpose == WatchPurposeList || hello.purpose == WatchPurposeAttach) &&
                      reader.Byte(charset) && (charset == WatchCharsetUtf8 || charset == WatchCharsetCp437);
    hello.utf8 = charset == WatchCharsetUtf8;
    return read && reader.Number(hello.rows) && reader.Number(hello.columns) && reader.AtEnd() && SideFits(hello.rows) &&
           SideFits(hello.columns);
}

std::string WatchSizePayload(const WatchSize& size) {
    std::string payload;
    AppendWatchNumber(payload, size.rows);
    AppendWatchNumber(payload, size.columns);
    return payload;
}

bool ReadWatchSize(std::string_view payload, WatchSize& size) {
    PayloadReader reader(payload);
    return reader.Number(size.rows) && reader.Number(size.columns) && reader.AtEnd() && SideFits(size.rows) &&
           SideFits(size.columns);
}

std::string WatchInfoPayload(const WatchInfo& info) {
    std::string payload;
    AppendWatchNumber(payload, info.node);
    AppendWatchNumber(payload, info.minutesOn);
    AppendWatchNumber(payload, info.watchers);
    AppendWatchText(payload, info.caller);
    AppendWatchText(payload, info.activity);
    return payload;
}

bool ReadWatchInfo(std::string_view payload, WatchInfo& info) {
    PayloadReader reader(payload);
    return reader.Number(info.node) && reader.Number(info.minutesOn) && reader.Number(info.watchers) &&
           reader.Text(info.caller) && reader.Text(info.activity) && reader.AtEnd();
}

void WatchFrameReader::Feed(std::string_view bytes) {
    if (malformed_) return;
    // What the last messages used is let go before more is added.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 4096) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

WatchFrameReader::Result WatchFrameReader::Next(WatchMessage& message) {
    if (malformed_) return Result::Malformed;
    if (Held() < WatchHeaderSize) return Result::Incomplete;
    const auto* header = reinterpret_cast<const uint8_t*>(buffer_.data() + start_);
    const size_t length = static_cast<size_t>(header[1]) << 8 | header[2];
    if (length > maxPayload_ || !KindAndLengthFit(header[0], length)) {
        malformed_ = true;
        buffer_.clear();
        start_ = 0;
        return Result::Malformed;
    }
    if (Held() < WatchHeaderSize + length) return Result::Incomplete;
    message.kind = static_cast<WatchKind>(header[0]);
    message.payload.assign(buffer_, start_ + WatchHeaderSize, length);
    start_ += WatchHeaderSize + length;
    return Result::Message;
}
