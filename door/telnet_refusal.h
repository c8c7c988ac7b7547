#pragma once
#include <string>
#include <string_view>

// The check's side of telnet: a client that wants no option at all. Every
// request for an option is refused once (DO with WONT, WILL with DONT), a
// refusal is not answered, and subnegotiations (IAC SB ... IAC SE) and other
// commands are dropped, however the stream is cut into reads. IAC IAC is one
// data byte 0xFF. Nothing but those refusals is ever sent, so a board cannot
// make the check say anything else, nor keep it answering (each option is
// refused once per direction).
//
// Pure: no I/O; the caller sends the answers.
class TelnetRefusal {
public:
    // Bytes as read: the board's data bytes are appended to data, the refusals to answers.
    void Receive(std::string_view bytes, std::string& data, std::string& answers);

private:
    enum class Stage { Data, Command, Option, Sub, SubCommand };

    void Refuse(unsigned char verb, unsigned char option, std::string& answers);

    Stage stage_ = Stage::Data;
    unsigned char verb_ = 0;
    // Options already refused, per direction: [0] theirs (WILL), [1] ours (DO).
    bool refused_[2][256] = {};
};
