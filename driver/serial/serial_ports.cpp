/*
 * Ties port numbers to the few blocks that hold line state. The table gets its defaults on first
 * use; LookUpPort then claims a block for a port whose line is available and records it in the
 * entry's slot. A line named through ComUseLine replaces the default of whichever port asks, until
 * TakeNamedLine takes it.
 */
#include "driver/serial/serial_ports.h"

#include <string_view>

#include "driver/serial/serial_driver.h"

PortEntry PortTable[PortCount];
PortBlock PortBlocks[SlotCount];

namespace {

std::string namedLine;

constexpr PortEntry DefaultEntry(int port) {
    constexpr uint16_t addresses[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
    constexpr int16_t lines[] = {4, 3, 4, 3, 4, 4, 4, 4};
    if (port <= 8) return {addresses[port - 1], lines[port - 1], -1};
    return {0x3F8, 4, -1};
}

void LoadDefaults() {
    for (int port = 1; port <= PortCount; ++port) PortTable[port - 1] = DefaultEntry(port);
}

// The operations run on the door's one foreground thread.
void InitialiseOnce() {
    // Loading the defaults again would set slots back to -1 and lose claimed blocks and changed
    // addresses.
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    LoadDefaults();
}

}  // namespace

std::string LineNameFor(int16_t port) { return namedLine.empty() ? DefaultLineName(port) : namedLine; }

int16_t LookUpPort(int16_t port, PortBlock*& block) {
    InitialiseOnce();
    block = nullptr;
    if (port < 1 || port > PortCount) return ComBadPort;
    PortEntry& entry = PortTable[port - 1];
    if (entry.slot < 0) {
        int free = -1;
        // Counting down leaves the lowest free slot in the variable.
        for (int slot = SlotCount - 1; slot >= 0; --slot)
            if (PortBlocks[slot].port == 0) free = slot;
        if (free < 0) return ComNoSlot;
        // Checked before anything is written, so a port without a line uses up no slot.
        if (!LineAvailable(LineNameFor(port))) return ComNoLine;
        entry.slot = static_cast<int16_t>(free);
        PortBlocks[free].port = port;
    }
    block = &PortBlocks[entry.slot];
    return ComOk;
}

std::string TakeNamedLine() { return std::move(namedLine); }

void ComUseLine(std::string_view lineSpec) { namedLine = std::string(lineSpec); }

void ComUsePs2Ports() {
    InitialiseOnce();
    constexpr uint16_t addresses[] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};
    for (int port = 3; port <= 8; ++port) PortTable[port - 1].baseAddress = addresses[port - 3];
    for (int port = 2; port <= PortCount; ++port) PortTable[port - 1].line = 3;
}

int16_t ComSetPortAddress(int16_t port, uint16_t baseAddress, int16_t line) {
    PortBlock* block = nullptr;
    const int16_t found = LookUpPort(port, block);
    // Other failures are let through: the address can be set for a port with no line or slot.
    if (found == ComBadPort) return ComBadPort;
    if (line < 0 || line > 15) return ComBadLine;
    PortTable[port - 1].baseAddress = baseAddress;
    PortTable[port - 1].line = line;
    return ComOk;
}

void RestoreAllLines() {
    for (PortBlock& block : PortBlocks) RestoreLine(block.lineState);
}
