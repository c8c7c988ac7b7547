/*
 * Splits a telnet stream into data and commands and answers the option requests in it. Receive
 * runs one byte at a time through stage_, which outlives the call, so a command may be cut between
 * reads. Command chooses the next stage, Negotiate passes an option to Answer for the side
 * concerned, and Subnegotiation stores what the client reports. OpeningRequests belongs before the
 * first Receive: it marks the sides asked about, so that the client's replies are taken as replies
 * and not answered as new requests.
 */
#include "driver/caller/telnet.h"

#include "driver/caller/telnet_codes.h"

namespace {

using namespace telnet_code;

constexpr unsigned char Echo = 1;
constexpr unsigned char SuppressGoAhead = 3;
constexpr unsigned char TerminalTypeOption = 24;
constexpr unsigned char WindowSize = 31;

constexpr unsigned char TerminalTypeIs = 0;
// Counts the characters kept: a longer name is cut here, not dropped.
constexpr size_t MaxTerminalType = 40;
constexpr unsigned char TerminalTypeSend = 1;

bool WeAgreeTo(unsigned char option) { return option == Echo || option == SuppressGoAhead; }

// Stands in for both lists below and above when the role is not Door, so a request to turn an
// option on ends in the refusal branch of Answer.
bool AgreeToNothing(unsigned char) { return false; }

bool WeAcceptFromHim(unsigned char option) {
    return option == SuppressGoAhead || option == WindowSize || option == TerminalTypeOption;
}

void Append(std::string& out, unsigned char verb, unsigned char option) {
    out += static_cast<char>(Iac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

int Byte(const std::string& text, size_t at) { return static_cast<unsigned char>(text[at]); }

}  // namespace

// Only a side still at No is asked for, and it moves to WantYes at once; a second call therefore
// returns an empty string.
std::string TelnetLine::OpeningRequests() {
    std::string requests;
    for (const unsigned char option : {Echo, SuppressGoAhead}) {
        if (options_[option].us.state != Side::No) continue;
        options_[option].us.state = Side::WantYes;
        Append(requests, Will, option);
    }
    for (const unsigned char option : {SuppressGoAhead, WindowSize, TerminalTypeOption}) {
        if (options_[option].him.state != Side::No) continue;
        options_[option].him.state = Side::WantYes;
        Append(requests, Do, option);
    }
    return requests;
}

// While the request is open (WantYes), or agreed to with no name yet, this is false. No counts as
// settled, and it is also the state before OpeningRequests, so the result tells something only
// after that call.
bool TelnetLine::TerminalTypeSettled() const {
    return options_[TerminalTypeOption].him.state == Side::No || !terminalType_.empty();
}

void TelnetLine::Receive(std::string_view bytes, std::string& data, std::string& answers) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (stage_) {
        case Stage::Data:
            if (byte == Iac) stage_ = Stage::Command;
            else data += c;
            break;
        case Stage::Command:
            Command(byte, data);
            break;
        case Stage::Option:
            stage_ = Stage::Data;
            Negotiate(verb_, byte, answers);
            break;
        case Stage::Sub:
            // The IAC is not stored yet: the next byte decides whether it was data, the end, or
            // another command.
            if (byte == Iac) stage_ = Stage::SubCommand;
            else if (sub_.size() < MaxSubnegotiation) sub_ += c;
            else subTooLong_ = true;
            break;
        case Stage::SubCommand:
            // Subnegotiation data carries 0xFF doubled; the terminal type's name may too.
            if (byte == Iac) {
                stage_ = Stage::Sub;
                if (sub_.size() < MaxSubnegotiation) sub_ += c;
                else subTooLong_ = true;
            } else if (byte == Se) {
                stage_ = Stage::Data;
                // The flag drops the whole subnegotiation: with 513 bytes sub_ holds the first
                // 512, and a report cut short must not be taken for a full one.
                if (!subTooLong_) Subnegotiation();
            } else {
                // A command inside a subnegotiation ends it unfinished.
                Command(byte, data);
            }
            break;
        }
    }
}

// Also reached from inside a subnegotiation, whose collected bytes are then left unused until the
// next SB clears them.
void TelnetLine::Command(unsigned char byte, std::string& data) {
    // Set first, so that a command without a branch below, such as 241, simply returns to data;
    // two branches override it.
    stage_ = Stage::Data;
    if (byte == Iac) {
        data += static_cast<char>(Iac);
    } else if (byte >= Will) {
        // With 255 taken above, only 251 to 254 come here: the four verbs that an option byte
        // follows.
        verb_ = byte;
        stage_ = Stage::Option;
    } else if (byte == Sb) {
        sub_.clear();
        subTooLong_ = false;
        stage_ = Stage::Sub;
    }
    // Every other command (an IAC SE with no SB among them) means nothing here.
}

// WILL and WONT speak of the client's side and are answered with DO or DONT; DO and DONT speak of
// ours and are answered with WILL or WONT. The option is one byte, so it always fits the 256
// entries.
void TelnetLine::Negotiate(unsigned char verb, unsigned char option, std::string& answers) {
    Option& state = options_[option];
    if (verb == Will || verb == Wont) {
        if (Answer(state.him, verb == Will, Replies{Do, Dont, role_ == Role::Door ? WeAcceptFromHim : AgreeToNothing}, option, answers))
            HimEnabled(option, answers);
    } else {
        Answer(state.us, verb == Do, Replies{Will, Wont, role_ == Role::Door ? WeAgreeTo : AgreeToNothing}, option, answers);
    }
}

// The Q method for one side of an option, asked to turn it on or off. True
// when the side has just turned on.
bool TelnetLine::Answer(OptionSide& side, bool enable, const Replies& replies, unsigned char option,
                        std::string& answers) {
    if (!enable) {
        // Only a side in force is acknowledged. From WantYes the "off" is itself the reply to our
        // request, and from No it changes nothing.
        if (side.state == Side::Yes) Append(answers, replies.no, option);
        side.state = Side::No;
        return false;
    }
    switch (side.state) {
    case Side::Yes:
        return false;
    case Side::WantYes:
        // This is the reply to our own request, so nothing is sent; true still lets Negotiate
        // follow up.
        side.state = Side::Yes;
        return true;
    case Side::No:
        if (replies.agrees(option)) {
            side.state = Side::Yes;
            Append(answers, replies.yes, option);
            return true;
        }
        // refused is not reset on this line's options, so a thousand DO 34 bring one WONT 34.
        if (!side.refused) {
            side.refused = true;
            Append(answers, replies.no, option);
        }
        return false;
    }
    return false;
}

// Runs once each time the client's side turns on, since Answer returns false for a repeated WILL;
// the name is thus not asked for again.
void TelnetLine::HimEnabled(unsigned char option, std::string& answers) {
    if (option != TerminalTypeOption) return;
    answers += static_cast<char>(Iac);
    answers += static_cast<char>(Sb);
    answers += static_cast<char>(TerminalTypeOption);
    answers += static_cast<char>(TerminalTypeSend);
    answers += static_cast<char>(Iac);
    answers += static_cast<char>(Se);
}

// sub_ starts with the option byte and has its doubled 0xFF already made single. A report counts
// only while the client's side of that option is on.
void TelnetLine::Subnegotiation() {
    if (sub_.empty()) return;
    const int option = Byte(sub_, 0);
    if (option == WindowSize && sub_.size() == 5 && options_[WindowSize].him.state == Side::Yes) {
        // Each number is two bytes, high byte first: 0x00 0x84 is 132 columns. With the option
        // byte that makes the five bytes required above.
        columns_ = Byte(sub_, 1) * 256 + Byte(sub_, 2);
        rows_ = Byte(sub_, 3) * 256 + Byte(sub_, 4);
    } else if (option == TerminalTypeOption && sub_.size() >= 2 && Byte(sub_, 1) == TerminalTypeIs &&
               options_[TerminalTypeOption].him.state == Side::Yes && terminalType_.empty()) {
        // The first name the client gives is the one kept, in printable
        // characters only: it is shown and compared, never sent back.
        for (size_t at = 2; at < sub_.size() && terminalType_.size() < MaxTerminalType; ++at)
            if (Byte(sub_, at) > ' ' && Byte(sub_, at) < 127) terminalType_ += sub_[at];
    }
}

void AppendTelnetData(std::string_view text, std::string& out) {
    for (const char c : text) {
        out += c;
        if (static_cast<unsigned char>(c) == Iac) out += c;
    }
}
