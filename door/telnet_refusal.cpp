/*
 * Takes the telnet commands out of a byte stream and writes the refusals. Receive moves through
 * its stages one byte at a time and keeps the stage and the pending verb in the object, so one
 * object must serve one connection from its start, with the reads given in order.
 */
#include "door/telnet_refusal.h"

namespace {

constexpr unsigned char Iac = 255;
constexpr unsigned char Dont = 254;
constexpr unsigned char Do = 253;
constexpr unsigned char Wont = 252;
constexpr unsigned char Will = 251;
constexpr unsigned char Sb = 250;
constexpr unsigned char Se = 240;

}  // namespace

void TelnetRefusal::Refuse(unsigned char verb, unsigned char option, std::string& answers) {
    if (verb != Will && verb != Do) return;  // WONT and DONT change nothing here
    // Marked before answering: FF FD 18 (DO) gives FF FC 18 (WONT) once, and a repeat gives
    // nothing.
    bool& refused = refused_[verb == Do ? 1 : 0][option];
    if (refused) return;
    refused = true;
    answers += static_cast<char>(Iac);
    answers += static_cast<char>(verb == Do ? Wont : Dont);
    answers += static_cast<char>(option);
}

void TelnetRefusal::Receive(std::string_view bytes, std::string& data, std::string& answers) {
    for (const char c : bytes) {
        // Plain char may be signed, and 0xFF would then never equal 255.
        const auto byte = static_cast<unsigned char>(c);
        switch (stage_) {
        case Stage::Data:
            if (byte == Iac) stage_ = Stage::Command;
            else data += c;
            break;
        case Stage::Command:
            if (byte == Iac) {
                data += c;
                stage_ = Stage::Data;
            } else if (byte >= Will && byte <= Dont) {
                verb_ = byte;
                stage_ = Stage::Option;
            } else {
                stage_ = byte == Sb ? Stage::Sub : Stage::Data;
            }
            break;
        case Stage::Option:
            Refuse(verb_, byte, answers);
            stage_ = Stage::Data;
            break;
        case Stage::Sub:
            if (byte == Iac) stage_ = Stage::SubCommand;
            break;
        case Stage::SubCommand:
            // A doubled IAC inside a subnegotiation is data, so only SE ends it.
            stage_ = byte == Se ? Stage::Data : Stage::Sub;
            break;
        }
    }
}
