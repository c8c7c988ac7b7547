#include "driver/caller/caller_stream.h"

#include <cstring>

#include "driver/caller/caller_keys.h"
#include "driver/caller/telnet.h"
#include "listfile/cp437.h"

namespace {

TelnetChoice telnetChoice = TelnetChoice::BySocket;
CharsetChoice charsetChoice = CharsetChoice::Detect;

bool telnetOn = false;
bool spokeTelnet = false;
bool utf8 = false;
bool charsetUndecided = false;
TelnetLine telnet;
CallerKeys keys;
std::string data;

// Where the first byte at or after `from` that is not ASCII stands, or the end.
size_t AsciiEnd(std::string_view text, size_t from) {
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
    return from;
}

}  // namespace

void ChooseTelnet(TelnetChoice choice) { telnetChoice = choice; }
void ChooseCallerCharset(CharsetChoice choice) { charsetChoice = choice; }

std::string StartCallerStream(bool lineIsSocket) {
    telnetOn = telnetChoice == TelnetChoice::On || (telnetChoice == TelnetChoice::BySocket && lineIsSocket);
    telnet = TelnetLine{};
    spokeTelnet = false;
    keys = CallerKeys{};
    DecideCallerCharset(charsetChoice == CharsetChoice::Utf8);
    charsetUndecided = telnetOn && charsetChoice == CharsetChoice::Detect;
    return telnetOn ? telnet.OpeningRequests() : std::string();
}

bool CallerTelnet() { return telnetOn; }
bool CallerSpokeTelnet() { return spokeTelnet; }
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
        // codes stay what they are. Text in ASCII, as most is, goes as it is;
        // otherwise runs of ASCII are copied whole.
        size_t end = AsciiEnd(text, 0);
        if (end == text.size()) return text;
        buffer.assign(text.substr(0, end));
        while (end < text.size()) {
            AppendCp437AsUtf8(buffer, static_cast<unsigned char>(text[end]));
            const size_t next = AsciiEnd(text, end + 1);
            buffer.append(text.substr(end + 1, next - end - 1));
            end = next;
        }
        return buffer;
    }
    if (!telnetOn || std::memchr(text.data(), 0xFF, text.size()) == nullptr) return text;
    buffer.clear();
    AppendTelnetData(text, buffer);
    return buffer;
}

void CallerReceived(std::string_view bytes, std::string& answers, double now) {
    if (!telnetOn) {
        keys.Feed(bytes, now);
        return;
    }
    data.clear();
    telnet.Receive(bytes, data, answers);
    // Bytes that were not all data held telnet.
    spokeTelnet = spokeTelnet || data.size() != bytes.size();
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
