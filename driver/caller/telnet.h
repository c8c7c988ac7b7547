#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The door's side of telnet on the caller's line. What the client sends is
// split into the caller's data and telnet commands; the commands never reach
// the data: IAC + one byte, IAC + WILL/WONT/DO/DONT + option, and
// subnegotiations (IAC SB ... IAC SE), however the stream is cut into reads.
// IAC IAC is one data byte 0xFF. Data going out has its 0xFF doubled.
//
// Options are negotiated by the Q method, so that no exchange can loop: the
// door agrees to ECHO and SUPPRESS-GO-AHEAD on its side and to NAWS and
// TERMINAL-TYPE (plus SUPPRESS-GO-AHEAD) on the client's, and refuses every
// other option once; a request that changes nothing is not answered, and the
// door never asks to turn an option off. A subnegotiation longer than
// MaxSubnegotiation bytes is dropped whole.
//
// The same line serves the check of a board's address (door/board_probe.h)
// in the role of a client that wants no option at all: it refuses every
// request once and never asks for anything, so that it sends nothing else.
//
// Pure: no I/O and no clock; the caller of Receive sends the answers.
class TelnetLine {
public:
    static constexpr size_t MaxSubnegotiation = 512;

    enum class Role : uint8_t { Door, RefuseAll };
    explicit TelnetLine(Role role = Role::Door) : role_(role) {}

    // The requests of a door that owns the socket: it will echo and suppress
    // go-ahead, and asks the client to suppress go-ahead and to report its
    // window size and terminal type.
    std::string OpeningRequests();

    // Bytes as read, cut anywhere: the caller's data bytes are appended to
    // data, the door's answers to answers.
    void Receive(std::string_view bytes, std::string& data, std::string& answers);

    // The window size last reported (0 while none was).
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // The terminal type the client reported, as sent ("" while none was).
    const std::string& TerminalType() const { return terminalType_; }
    // The client has said whether it reports a terminal type (and, if so, did).
    bool TerminalTypeSettled() const;

private:
    enum class Stage : uint8_t { Data, Command, Option, Sub, SubCommand };
    enum class Side : uint8_t { No, Yes, WantYes };
    // One side of an option: its state, and whether a request for it was
    // refused once already (a refusal is not repeated).
    struct OptionSide {
        Side state = Side::No;
        bool refused = false;
    };
    struct Option {
        OptionSide us;
        OptionSide him;
    };
    // The verbs that answer a request for one side, and whether the door
    // agrees to an option on that side.
    struct Replies {
        unsigned char yes;
        unsigned char no;
        bool (*agrees)(unsigned char option);
    };

    void Command(unsigned char byte, std::string& data);
    void Negotiate(unsigned char verb, unsigned char option, std::string& answers);
    static bool Answer(OptionSide& side, bool enable, const Replies& replies, unsigned char option,
                       std::string& answers);
    void HimEnabled(unsigned char option, std::string& answers);
    void Subnegotiation();

    Role role_;
    Stage stage_ = Stage::Data;
    unsigned char verb_ = 0;
    std::string sub_;
    bool subTooLong_ = false;
    std::array<Option, 256> options_{};
    int columns_ = 0;
    int rows_ = 0;
    std::string terminalType_;
};

// Appends text as telnet data: each 0xFF doubled.
void AppendTelnetData(std::string_view text, std::string& out);
