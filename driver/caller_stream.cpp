#include "driver/caller_stream.h"

#include <cstdint>
#include <cstring>

#include "driver/caller_keys.h"
#include "driver/telnet.h"
#include "listfile/cp437.h"

namespace {

TelnetChoice telnetChoice = TelnetChoice::BySocket;
CharsetChoice charsetChoice = CharsetChoice::Detect;

bool telnetOn = false;
bool utf8 = false;
bool charsetUndecided = false;
TelnetLine telnet;
CallerKeys keys;
std::string data;

// A byte outside ASCII has its top bit set: eight bytes are looked at in one.
constexpr uint64_t TopBits = 0x8080808080808080;

// Where the first byte at or after `from` that is not ASCII stands, or the end.
// The bytes left after the whole words are looked at in one more word, the
// text's last, which overlaps bytes already looked at: an ASCII text is
// found so without a byte left over.
inline size_t AsciiEnd(std::string_view text, size_t from) {
    uint64_t word = 0;
    for (; from + sizeof word <= text.size(); from += sizeof word) {
        std::memcpy(&word, text.data() + from, sizeof word);
        if ((word & TopBits) != 0) break;
    }
    if (from < text.size() && from + sizeof word > text.size() && text.size() >= sizeof word) {
        std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
        if ((word & TopBits) == 0) return text.size();
    }
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
    return from;
}

// The conversions are kept out of CallerBytes, whose common case (nothing
// to change) then saves no registers.

// The text in UTF-8: runs of ASCII are copied whole.
[[gnu::noinline]] std::string_view Utf8Form(std::string_view text, std::string& buffer) {
    size_t end = AsciiEnd(text, 0);
    buffer.assign(text.substr(0, end));
    while (end < text.size()) {
        AppendCp437AsUtf8(buffer, static_cast<unsigned char>(text[end]));
        const size_t next = AsciiEnd(text, end + 1);
        buffer.append(text.substr(end + 1, next - end - 1));
        end = next;
    }
    return buffer;
}

// The text with any 0xFF in it doubled.
[[gnu::noinline]] std::string_view TelnetForm(std::string_view text, std::string& buffer) {
    if (std::memchr(text.data(), 0xFF, text.size()) == nullptr) return text;
    buffer.clear();
    AppendTelnetData(text, buffer);
    return buffer;
}

}  // namespace

void ChooseTelnet(TelnetChoice choice) { telnetChoice = choice; }
void ChooseCallerCharset(CharsetChoice choice) { charsetChoice = choice; }

std::string StartCallerStream(bool lineIsSocket) {
    telnetOn = telnetChoice == TelnetChoice::On || (telnetChoice == TelnetChoice::BySocket && lineIsSocket);
    telnet = TelnetLine{};
    keys = CallerKeys{};
    DecideCallerCharset(charsetChoice == CharsetChoice::Utf8);
    charsetUndecided = telnetOn && charsetChoice == CharsetChoice::Detect;
    return telnetOn ? telnet.OpeningRequests() : std::string();
}

bool CallerTelnet() { return telnetOn; }
bool CallerUtf8() { return utf8; }
bool CallerCharsetUndecided() { return charsetUndecided; }

void DecideCallerCharset(bool isUtf8) {
    utf8 = isUtf8;
    charsetUndecided = false;
    keys.SetUtf8(isUtf8);
}

std::string_view CallerBytes(std::string_view text, std::string& buffer) {
    if (utf8) {
        // UTF-8 holds no 0xFF, so telnet needs nothing more of it. Control
        // codes stay what they are. Text in ASCII, as most is, goes as it is.
        return AsciiEnd(text, 0) == text.size() ? text : Utf8Form(text, buffer);
    }
    return telnetOn ? TelnetForm(text, buffer) : text;
}

void CallerReceived(std::string_view bytes, std::string& answers, double now) {
    if (!telnetOn) {
        keys.Feed(bytes, now);
        return;
    }
    data.clear();
    telnet.Receive(bytes, data, answers);
    keys.Feed(data, now);
}

size_t CallerKeyCount(double now) { return keys.Count(now); }
char TakeCallerKey() { return keys.Take(); }
double CallerKeysDecidedIn(double now) { return keys.SecondsUntilDecision(now); }
bool TakeCallerCursorReport(int& row, int& column) { return keys.TakeCursorReport(row, column); }

int CallerColumns() { return telnet.Columns(); }
int CallerRows() { return telnet.Rows(); }
const std::string& CallerTerminalType() { return telnet.TerminalType(); }
bool CallerTerminalTypeSettled() { return telnet.TerminalTypeSettled(); }
