#include "kit/terminal/comm_port.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "driver/caller/caller_stream.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_service.h"
#include "driver/system/program_end.h"
#include "kit/session/close_door.h"
#include "kit/session/fatal_exit.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/terminal/charset_wait.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

namespace {

// How long a wait for room sleeps before it looks at the carrier again.
constexpr int RoomWaitMilliseconds = 20;
// A text longer than the ring goes in pieces of this size.
constexpr int PieceSize = RingSize / 2;
// Keys decoded ahead of the kit's reading: the rest stays in the ring.
constexpr size_t MaxHeldKeys = 1024;
// A cursor position probe: a two-byte UTF-8 character at column 1 leaves a
// UTF-8 terminal in column 2; then the line is cleared again.
constexpr std::string_view CharsetProbe = "\r\xc3\xa9\x1b[6n";
constexpr std::string_view ProbeErased = "\r\x1b[K";
constexpr int Utf8ProbeColumn = 2;

// An end request is reported as a lost carrier once: the carrier-lost exit
// it starts then runs its closing text as in a local session.
bool endRequestReported = false;

bool LocalSession() { return Session.BaudRate == 1; }

// Leading blanks skipped, "&H" for hexadecimal, stops at the first character
// that does not belong; no number gives 0.
long NumberAt(const std::string& text, size_t position) {
    size_t at = position;
    while (at < text.size() && text[at] == ' ') ++at;
    int base = 10;
    if (at + 1 < text.size() && text[at] == '&' && UpperAscii(text[at + 1]) == 'H') {
        base = 16;
        at += 2;
    }
    long value = 0;
    for (; at < text.size(); ++at) {
        const char c = UpperAscii(text[at]);
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = value * base + digit;
        if (value > 0xFFFFFF) break;
    }
    return value;
}

long NumberFrom(const std::string& text, size_t characterPosition) {
    if (text.empty()) return 0;
    return NumberAt(text, characterPosition - 1);
}

// The driver takes rates above 32767 as minus the rate divided by 100.
int16_t RateCode(int32_t baudRate) {
    switch (baudRate) {
        case 38400: return -384;
        case 57600: return -576;
        case 76800: return -768;
        case 115200: return -1152;
        default: return static_cast<int16_t>(static_cast<uint16_t>(baudRate & 0xFFFF));
    }
}

// Waits until the ring has room for length bytes, watching the carrier.
void WaitForRoom(int16_t port, int length) {
    for (;;) {
        int16_t sent = 0, pending = 0;
        ComTxCounts(port, sent, pending);
        if (pending + length <= RingSize) return;
        if (ModemStatus() == 0) CarrierLostExit();
        ComWaitForRoom(port, length, RoomWaitMilliseconds);
    }
}

// The text in pieces of at most pieceSize, each queued as soon as it fits.
void QueueInPieces(std::string_view text, size_t pieceSize) {
    const int16_t port = CommPortNumber();
    for (size_t at = 0; at < text.size();) {
        const std::string_view piece = text.substr(at, pieceSize);
        if (ComWrite(port, piece) == -8) {
            WaitForRoom(port, static_cast<int>(piece.size()));
            ComWrite(port, piece);
        }
        at += piece.size();
    }
}

// Output in the form the caller's terminal takes.
void QueueForCaller(std::string_view text, size_t pieceSize) {
    std::string buffer;
    QueueInPieces(CallerBytes(text, buffer), pieceSize);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void KeepCallerInSession() {
    Session.CallerColumns = static_cast<int16_t>(std::min(CallerColumns(), 32767));
    Session.CallerRows = static_cast<int16_t>(std::min(CallerRows(), 32767));
    if (Session.TerminalType != CallerTerminalType()) Session.TerminalType = CallerTerminalType();
}

// Telnet answers never wait for room: they go only while the ring is less
// than half full, so that a client that does not read them gets fewer of
// them, its keys are still read, and the door's own output still has room.
void QueueAnswers(int16_t port, std::string_view answers) {
    int16_t sent = 0, pending = 0;
    ComTxCounts(port, sent, pending);
    if (pending + answers.size() <= static_cast<size_t>(RingSize / 2)) ComWrite(port, answers);
}

// Moves what the ring holds into the caller's keys, answering telnet requests.
void PullCallerInput() {
    const int16_t port = CommPortNumber();
    const double now = SteadySeconds();
    std::string bytes, answers;
    bool read = false;
    while (CallerKeyCount(now) < MaxHeldKeys) {
        ComRead(port, MaxReadCount, bytes);
        if (bytes.empty()) break;
        read = true;
        CallerReceived(bytes, answers, now);
    }
    if (!answers.empty()) QueueAnswers(port, answers);
    if (read && CallerTelnet()) KeepCallerInSession();
}

bool NamesUtf8(std::string_view terminalType) {
    const std::string name = UpperCase(terminalType);
    return name.find("UTF-8") != std::string::npos || name.find("UTF8") != std::string::npos;
}

// The caller's terminal tells by where a UTF-8 character leaves the cursor
// (with ANSI graphics) or else by its terminal type; no answer in the time
// its line needs (charset_wait.h) is CP437. The probe goes out with the
// telnet requests, so that both are answered in one round trip.
void DetectCallerCharset(std::string_view requests) {
    CharsetWait wait{.askedAt = SteadySeconds(), .probed = Session.GraphicsMode != 0};
    std::string asked(requests);
    if (wait.probed) asked += CharsetProbe;
    QueueInPieces(asked, PieceSize);
    bool answered = false;
    int row = 0, column = 0;
    for (;;) {
        PullCallerInput();
        // A client that holds the probe's answer behind its telnet answers
        // until they are acknowledged would otherwise wait out the door's
        // delayed acknowledgement. A refusal leaves it at its usual time.
        ComAcknowledgeAtOnce(CommPortNumber());
        const double now = SteadySeconds();
        if (wait.heardAt < 0 && CallerSpokeTelnet()) wait.heardAt = now;
        if (wait.settledAt < 0 && CallerTerminalTypeSettled()) wait.settledAt = now;
        answered = wait.probed && TakeCallerCursorReport(row, column);
        if (answered || now >= wait.Until()) break;
        WaitForActivity(wait.Until() - now);
    }
    if (wait.probed) QueueInPieces(ProbeErased, PieceSize);
    DecideCallerCharset(answered ? column == Utf8ProbeColumn : NamesUtf8(CallerTerminalType()));
}

void StartCallerSide(int16_t port) {
    const std::string requests = StartCallerStream(ComLineIsSocket(port));
    if (CallerCharsetUndecided()) DetectCallerCharset(requests);
    else QueueInPieces(requests, PieceSize);
}

}  // namespace

void OpenCommPort(const std::string& irqText, const std::string& addrText) {
    const int16_t port = CommPortNumber();
    const long line = NumberFrom(irqText, 5);
    const long address = NumberFrom(addrText, 6);
    if (line != 0 && address != 0 &&
        ComSetPortAddress(port, static_cast<uint16_t>(address), static_cast<int16_t>(std::min(line, 32767L))) != 0)
        FatalStartupMessage("Not able to set new IRQ and Address", 7);
    if (Session.LockedBaud != 0) Session.BaudRate = Session.LockedBaud;
    const int16_t rateCode = RateCode(Session.BaudRate);
    int16_t stopBits = 1, dataBits = 8, parity = 0;
    if (Session.DataBits == 7) {
        dataBits = 7;
        parity = 2;
    }
    const int16_t result = ComOpen(port, rateCode, parity, stopBits, dataBits);
    ComSetCtsFlow(port, 1);
    // A terminal with ANSI graphics takes a form feed as a line feed.
    Session.ClearMode = Session.GraphicsMode != 0 ? 1 : 0;
    if (result != 0) {
        const std::string line = ComLineDescription(port);
        FatalStartupMessage("Error " + Decimal(static_cast<int32_t>(result)) + " opening comm port" + (line.empty() ? "" : " " + line),
                            12);
    }
    StartCallerSide(port);
}

float ModemStatus() {
    if (EndRequested() && !endRequestReported) {
        endRequestReported = true;
        return 0;
    }
    if (LocalSession()) return 1;
    return ComCarrierDetect(CommPortNumber());
}

void SendRemote(std::string_view text) {
    if (LocalSession()) return;
    if (ModemStatus() == 0) CarrierLostExit();
    QueueForCaller(text, text.size() <= RingSize ? RingSize : PieceSize);
}

void SendRemoteChars(std::string_view run) {
    if (LocalSession()) return;
    QueueForCaller(run, PieceSize);
}

void GetRemoteKey(std::string& key) {
    if (LocalSession()) return;
    if (ModemStatus() == 0) CarrierLostExit();
    PullCallerInput();
    if (CallerKeyCount(SteadySeconds()) > 0) key.assign(1, TakeCallerKey());
}

float RemoteKeyCount() {
    if (LocalSession()) return 0;
    if (ModemStatus() == 0) CarrierLostExit();
    PullCallerInput();
    return static_cast<float>(CallerKeyCount(SteadySeconds()));
}

double RemoteKeysDecidedIn() {
    if (LocalSession()) return -1;
    return CallerKeysDecidedIn(SteadySeconds());
}

void LeaveCallerLine() {
    endRequestReported = true;
    Session.BaudRate = 1;
}
