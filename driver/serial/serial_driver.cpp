#include "driver/serial/serial_driver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "driver/serial/serial_modem.h"
#include "driver/serial/serial_ports.h"
#include "driver/serial/serial_rates.h"
#include "driver/serial/serial_service.h"
#include "driver/system/program_end.h"

namespace {

// The block last found open. The door works one port for everything it
// sends and reads, and watches that port's line while it waits for a key.
PortBlock* lastOpen = nullptr;

// The lookup, then the port must be open.
int16_t OpenPort(int16_t port, PortBlock*& block) {
    const int16_t found = LookUpPort(port, block);
    if (found != ComOk) return found;
    if (!block->open.load()) return ComNotOpen;
    lastOpen = block;
    return ComOk;
}

int16_t CheckFraming(int16_t parity, int16_t stopBits, int16_t dataBits) {
    if (parity < 0 || parity > 4) return ComBadParity;
    if (stopBits != 1 && stopBits != 2) return ComBadStopBits;
    if (dataBits < 5 || dataBits > 8) return ComBadDataBits;
    return ComOk;
}

uint8_t StatusAtOpen(const LineState& line) {
    if (!line.hasModemLines) return LinesOfALineWithoutModem;
    int bits = 0;
    if (ioctl(line.readFd, TIOCMGET, &bits) != 0) return 0;
    return LinesFromDevice(bits);
}

void RegisterRestorerOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    AtProgramEnd(RestoreAllLines);
}

// Under LockLines().
void CloseOpenPort(PortBlock& block) {
    FlushWithoutWaiting(block);
    block.open.store(false);
    ++block.generation;
    CloseLine(block.lineState);
}

int16_t SetModemLine(int16_t port, int16_t on, int modemBit) {
    PortBlock* block = nullptr;
    const int16_t found = LookUpPort(port, block);
    if (found != ComOk) return found;
    if (!block->everOpened) return ComNeverOpened;
    const LinesLock lock;
    // The driver has no code for a failing line here; a dead line shows as a
    // lost carrier at the next status reading.
    if (block->open.load() && block->lineState.hasModemLines)
        ioctl(block->lineState.readFd, on ? TIOCMBIS : TIOCMBIC, &modemBit);
    return ComOk;
}

// The port's line opened and set (a line already open on it is closed
// first), and the block made ready for a call.
int16_t OpenBlockLine(PortBlock& block, bool rateKnown, int16_t rateCode, int16_t parity, int16_t stopBits,
                      int16_t dataBits) {
    const LinesLock lock;
    if (block.open.load()) CloseOpenPort(block);
    if (!OpenLine(block.lineName, block.lineState)) return ComNoLine;
    const int16_t opened = rateKnown || !block.lineState.hasModemLines ? ComOk : ComBadRate;
    if (opened != ComOk || !SetLineRaw(block.lineState, rateCode, parity, stopBits, dataBits)) {
        CloseLine(block.lineState);
        return opened != ComOk ? opened : static_cast<int16_t>(ComNoLine);
    }
    block.everOpened = true;
    block.receive.Reset();
    block.transmit.Reset();
    block.gather.Reset();
    block.sentCount.store(0);
    block.writeCalls.store(0);
    block.keyTaken = false;
    block.suspended.store(false);
    block.hungUp.store(false);
    block.receiveStalled.store(false);
    block.lineFailure.store(0);
    block.streaming = false;
    block.lastWriteNanos = 0;
    block.lastModemReadNanos = 0;
    block.modemStatus.store(StatusAtOpen(block.lineState));
    ++block.generation;
    block.open.store(true);
    return ComOk;
}


}  // namespace

int16_t ComOpen(int16_t port, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits) {
    PortBlock* block = nullptr;
    const int16_t found = LookUpPort(port, block);
    if (found != ComOk) return found;
    block->baseAddress = PortTable[port - 1].baseAddress;
    block->line = PortTable[port - 1].line;
    // The rate table is a UART's: it holds only for a line with modem lines.
    const bool rateKnown = RateCodeKnown(rateCode);
    const int16_t framing = CheckFraming(parity, stopBits, dataBits);
    if (framing != ComOk) return rateKnown ? framing : static_cast<int16_t>(ComBadRate);

    block->lineName = TakeNamedLine();
    if (block->lineName.empty()) block->lineName = DefaultLineName(port);
    if (!StartService()) return ComNoLine;
    RegisterRestorerOnce();

    const int16_t opened = OpenBlockLine(*block, rateKnown, rateCode, parity, stopBits, dataBits);
    if (opened == ComOk) WakeService();
    return opened;
}

int16_t ComSetCtsFlow(int16_t port, int16_t on) {
    PortBlock* block = nullptr;
    const int16_t found = LookUpPort(port, block);
    if (found != ComOk) return found;
    block->ctsFlow.store(on != 0);
    WakeService();
    return ComOk;
}

int16_t ComSetDtr(int16_t port, int16_t on) { return SetModemLine(port, on, TIOCM_DTR); }
int16_t ComSetRts(int16_t port, int16_t on) { return SetModemLine(port, on, TIOCM_RTS); }

int16_t ComSuspend(int16_t port) {
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    const LinesLock lock;
    // What gathered has left the ring: it goes out before the line is let go.
    FlushWithoutWaiting(*block);
    block->suspended.store(true);
    WakeService();  // it watches the line for its hang-up only from now on
    return ComOk;
}

int16_t ComResume(int16_t port) {
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    block->suspended.store(false);
    WakeService();
    return ComOk;
}

int16_t ComRead(int16_t port, int16_t maxCount, std::string& text) {
    text.clear();
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found == ComNotOpen) return ComOk;
    if (found != ComOk) return found;
    text = block->receive.Take(std::min<int>(maxCount, MaxReadCount));
    if (text.empty()) return ComOk;
    block->keyTaken = true;
    // There is room now: the thread reads the line again.
    if (block->receiveStalled.exchange(false)) WakeService();
    return ComOk;
}

int16_t ComWrite(int16_t port, std::string_view text) {
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    if (text.empty()) return ComOk;
    int pendingBefore = block->transmit.Count();
    if (!block->transmit.Put(text)) {
        // A full ring is written out first, as far as the line takes it.
        pendingBefore = FlushFromForeground(*block, true);
        if (!block->transmit.Put(text)) return ComNoRoom;
    }
    const int pendingNow = pendingBefore + static_cast<int>(text.size());
    // The answer to a key (its echo), and output that has gathered enough
    // for a large write, go out at once from here, as the transmit kick
    // does, instead of waiting for the thread to wake.
    const bool echo = block->keyTaken && pendingBefore == 0;
    block->keyTaken = false;
    const bool gathered = pendingNow >= ForegroundWriteBytes;
    if ((echo || gathered) && FlushFromForeground(*block, gathered) == 0) return ComOk;
    NoteOutputQueued();
    return ComOk;
}

void ComWaitForRoom(int16_t port, int length, int maxMilliseconds) {
    PortBlock* block = nullptr;
    if (OpenPort(port, block) == ComOk) WaitForTransmitRoom(*block, length, maxMilliseconds);
}

int16_t ComRxCount(int16_t port, int16_t& count) {
    count = 0;
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    count = static_cast<int16_t>(block->receive.Count());
    return ComOk;
}

int16_t ComTxCounts(int16_t port, int16_t& sent, int16_t& pending) {
    sent = pending = 0;
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    // The sent count can pass 32767 between two readings; it saturates.
    sent = static_cast<int16_t>(std::min(block->sentCount.exchange(0), 32767));
    pending = static_cast<int16_t>(block->transmit.Count());
    return ComOk;
}

int16_t ComModemStatus(int16_t port, std::array<int16_t, 8>& bits) {
    bits.fill(0);
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    const uint8_t status = block->modemStatus.load();
    for (int bit = 0; bit < 8; ++bit) bits[bit] = (status >> bit) & 1;
    return ComOk;
}

int16_t ComCarrierDetect(int16_t port) {
    PortBlock* block = nullptr;
    if (OpenPort(port, block) != ComOk) return 0;
    return (block->modemStatus.load() & DcdBit) != 0;
}

int16_t ComClose(int16_t port) {
    PortBlock* block = nullptr;
    const int16_t found = OpenPort(port, block);
    if (found != ComOk) return found;
    const LinesLock lock;
    CloseOpenPort(*block);
    return ComOk;
}

bool ComLineIsSocket(int16_t port) {
    PortBlock* block = nullptr;
    return OpenPort(port, block) == ComOk && block->lineState.gathersWrites;
}

std::string ComLineDescription(int16_t port) {
    PortBlock* block = nullptr;
    if (port < 1 || port > PortCount) return "";
    const bool named = LookUpPort(port, block) == ComOk && !block->lineName.empty();
    const std::string name = named ? block->lineName : LineNameFor(port);
    const std::string problem = LineProblem(name);
    return problem.empty() ? name : name + ": " + problem;
}

std::string ComLineFailure(int16_t port) {
    PortBlock* block = nullptr;
    if (port < 1 || port > PortCount || LookUpPort(port, block) != ComOk) return "";
    const int failure = block->lineFailure.load();
    return failure == 0 ? std::string() : block->lineName + ": " + std::strerror(failure);
}

bool ComAcknowledgeAtOnce(int16_t port) {
    PortBlock* block = nullptr;
    return OpenPort(port, block) == ComOk && AcknowledgeAtOnce(block->lineState);
}

std::string ComLineWarning(int16_t port) {
    PortBlock* block = nullptr;
    if (OpenPort(port, block) != ComOk || block->lineState.noDelayFailure == 0) return "";
    return block->lineName + ": TCP_NODELAY not set (" + std::strerror(block->lineState.noDelayFailure) +
           "): each page may reach the caller late";
}

int ComWatchLine() {
    // A full ring takes nothing from the line: the wait would find it ready at once.
    if (lastOpen == nullptr || !LineServiceable(*lastOpen) || lastOpen->receiveStalled.load()) return -1;
    // Output still gathering goes out now: the door has nothing to add while it waits.
    if (OutputWaiting(*lastOpen) > 0) FlushFromForeground(*lastOpen, false);
    lastOpen->foregroundWatching.store(true);
    return lastOpen->lineState.readFd;
}

void ComEndWatch(bool lineSpoke, bool lineHungUp) {
    if (lastOpen == nullptr) return;
    lastOpen->foregroundWatching.store(false);
    if (lineSpoke) ReceiveFromForeground(*lastOpen, lineHungUp);
}

void DriverShutdown() {
    for (int slot = SlotCount - 1; slot >= 0; --slot) {
        PortBlock& block = PortBlocks[slot];
        if (block.open.load()) ComClose(block.port);
        block.port = 0;
        block.everOpened = false;
        block.ctsFlow.store(false);
    }
    for (PortEntry& entry : PortTable) entry.slot = -1;
}
