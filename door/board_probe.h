#pragma once
#include <string>

#include "listfile/board_address.h"

// One board's check: does it still answer at its address?
//
// The name is resolved through the system's resolver, and each address it
// gives is dialled in turn (at most 5 s to connect) until one connects, all
// within 10 s for the board. Addresses in the board's own networks
// (door/address_scope.h) are never dialled unless allowLocal. On a connection
// the check reads what the board says, at most 4 KiB: for telnet it refuses
// every option the board asks for (driver/telnet.h) and sends nothing
// else, for ssh it sends nothing and looks for the server's identification
// line, for rlogin (whose server speaks only after the client) the accepted
// connection is the answer. A board answers when it sends anything; its
// banner is the first printable line of what it sent (the ssh
// identification line for ssh). Nothing the board sends is followed: no
// other address is ever dialled because of it.

struct ProbeLimits {
    int connectMilliseconds = 5000;
    int boardMilliseconds = 10000;
    std::size_t bannerBytes = 4096;
};

struct ProbeResult {
    bool answered = false;
    std::string failure;  // when not answered: a CheckFailure text (listfile/listing_addresses.h)
    std::string banner;   // printable ASCII, at most 60 characters
    std::string detail;   // what the sysop is told besides: the system's reason, the address not dialled
};

ProbeResult ProbeBoard(const BoardAddress& address, bool allowLocal, const ProbeLimits& limits = {});

// The first line of text that holds printable characters once escape
// sequences and every other character but printable ASCII are removed,
// trimmed and cut to 60 characters; "" when there is none.
std::string FirstPrintableLine(const std::string& text);
