#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a node and a watching terminal say to each other on the node's socket.
// Every message is a frame: one byte naming its kind, two bytes of length
// (big-endian) and that many bytes of payload. A reader takes frames split
// or joined in any way; a frame of an unknown kind, of a wrong length for its
// kind or longer than the reader allows is malformed, and the connection it
// came on is ended. Numbers in payloads are 16-bit, big-endian; texts are
// preceded by their 16-bit length.
enum class WatchKind : uint8_t {
    // From the watching terminal.
    Hello = 'H',        // version, purpose, character set, rows, columns; the first message, once
    Keys = 'K',         // bytes typed at the watching terminal
    Size = 'S',         // rows, columns: the terminal was resized
    TakeKeyboard = 'T', // empty: this terminal wants the sysop's keys
    Repaint = 'R',      // empty: the terminal's contents are no longer known
    ShellDone = 'D',    // empty: the sysop left the shell that Shell started
    // From the node.
    Info = 'I',         // node, minutes on, watchers, caller, activity
    Frame = 'F',        // terminal output drawing the node's screen
    Notice = 'N',       // a line for the watcher (keyboard held or taken)
    End = 'E',          // the reason the node stops talking; the connection then ends
    Shell = 'X',        // the door's directory: run the sysop's shell there, then ShellDone
};

constexpr uint8_t WatchProtocolVersion = 1;
constexpr char WatchPurposeList = 'L';
constexpr char WatchPurposeAttach = 'A';
constexpr char WatchCharsetUtf8 = 'U';
constexpr char WatchCharsetCp437 = 'C';
constexpr size_t WatchHeaderSize = 3;
constexpr size_t WatchMaxPayload = 0xFFFF;
// What a node takes from a watcher at most in one message: keys and small requests.
constexpr size_t WatchMaxRequestPayload = 512;
// A terminal size outside 1..WatchMaxTerminalSide is malformed.
constexpr int WatchMaxTerminalSide = 1000;

struct WatchMessage {
    WatchKind kind = WatchKind::End;
    std::string payload;
};

// Appends one frame; a payload longer than WatchMaxPayload is cut.
void AppendWatchFrame(std::string& out, WatchKind kind, std::string_view payload);
// Appends as many frames of `kind` as `payload` needs.
void AppendWatchFrames(std::string& out, WatchKind kind, std::string_view payload);

// Payload builders and readers. A reader returns false for a payload that
// is not exactly what its kind holds.
void AppendWatchNumber(std::string& out, int value);
void AppendWatchText(std::string& out, std::string_view text);
// A payload that is one text, as AppendWatchText writes it.
bool ReadWatchText(std::string_view payload, std::string& text);

struct WatchHello {
    char purpose = WatchPurposeList;
    bool utf8 = true;  // the watching terminal takes UTF-8, else code page 437 bytes
    int rows = 25;
    int columns = 80;
};
std::string WatchHelloPayload(const WatchHello& hello);
bool ReadWatchHello(std::string_view payload, WatchHello& hello);

struct WatchSize {
    int rows = 25;
    int columns = 80;
};
std::string WatchSizePayload(const WatchSize& size);
bool ReadWatchSize(std::string_view payload, WatchSize& size);

struct WatchInfo {
    int node = 0;
    int minutesOn = 0;
    int watchers = 0;
    std::string caller;    // as the door has it (CP437)
    std::string activity;  // plain ASCII
};
std::string WatchInfoPayload(const WatchInfo& info);
bool ReadWatchInfo(std::string_view payload, WatchInfo& info);

// Takes the bytes of one connection and cuts them into frames.
class WatchFrameReader {
public:
    explicit WatchFrameReader(size_t maxPayload) : maxPayload_(maxPayload) {}

    enum class Result { Incomplete, Message, Malformed };
    void Feed(std::string_view bytes);
    // The next whole message; Malformed stays Malformed from then on.
    Result Next(WatchMessage& message);
    // Bytes held that belong to no whole message yet.
    size_t Held() const { return buffer_.size() - start_; }

private:
    size_t maxPayload_;
    std::string buffer_;
    size_t start_ = 0;
    bool malformed_ = false;
};
