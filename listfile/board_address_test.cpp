/*
 * Runs two tables of typed addresses through the parser, one it must accept and one it must
 * refuse. Accepted cases are compared field by field, turned into text and parsed a second time,
 * which shows that the kept form is stable. Refused cases are matched by a piece of the reason, so
 * a case also fails when the address is refused on other grounds.
 */
#include "listfile/board_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The strings are borrowed pointers, so text built at run time must outlive the table that points
// to it.
struct Accepted {
    const char* typed;
    AddressScheme scheme;
    const char* host;
    uint16_t port;
    const char* kept;  // AddressText of it
};

TEST(BoardAddressTest, AcceptedAddressesAndTheFormTheyAreKeptIn) {
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253, the longest name allowed, with three labels at their
    // own limit. It is declared ahead of cases because the last row points into it.
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                 std::string(61, 'd');  // 253 characters
    const Accepted cases[] = {
        {"bbs.example.org", AddressScheme::Telnet, "bbs.example.org", 23, "bbs.example.org"},
        {"bbs.example.org:2323", AddressScheme::Telnet, "bbs.example.org", 2323, "bbs.example.org:2323"},
        {"telnet://bbs.example.org:23", AddressScheme::Telnet, "bbs.example.org", 23, "bbs.example.org"},
        {"TELNET://Old-Board.example", AddressScheme::Telnet, "Old-Board.example", 23, "Old-Board.example"},
        {"ssh://bbs.example.org", AddressScheme::Ssh, "bbs.example.org", 22, "ssh://bbs.example.org"},
        {"ssh://bbs.example.org:23", AddressScheme::Ssh, "bbs.example.org", 23, "ssh://bbs.example.org:23"},
        {"rlogin://bbs.example.org", AddressScheme::Rlogin, "bbs.example.org", 513, "rlogin://bbs.example.org"},
        {"localhost", AddressScheme::Telnet, "localhost", 23, "localhost"},
        {"192.0.2.7", AddressScheme::Telnet, "192.0.2.7", 23, "192.0.2.7"},
        {"192.0.2.7:65535", AddressScheme::Telnet, "192.0.2.7", 65535, "192.0.2.7:65535"},
        {"[2001:db8::1]", AddressScheme::Telnet, "2001:db8::1", 23, "[2001:db8::1]"},
        {"ssh://[2001:db8::1]:2222", AddressScheme::Ssh, "2001:db8::1", 2222, "ssh://[2001:db8::1]:2222"},
        {"1bbs.example", AddressScheme::Telnet, "1bbs.example", 23, "1bbs.example"},
        {longName.c_str(), AddressScheme::Telnet, longName.c_str(), 23, longName.c_str()},
    };
    for (const Accepted& c : cases) {
        BoardAddress address;
        EXPECT_EQ(ParseBoardAddress(c.typed, address), "") << c.typed;
        EXPECT_EQ(address.scheme, c.scheme) << c.typed;
        EXPECT_EQ(address.host, c.host) << c.typed;
        EXPECT_EQ(address.port, c.port) << c.typed;
        EXPECT_EQ(AddressText(address), c.kept) << c.typed;
        BoardAddress again;
        EXPECT_EQ(ParseBoardAddress(AddressText(address), again), "") << c.typed;
        EXPECT_EQ(AddressText(again), c.kept) << c.typed;
    }
}

TEST(BoardAddressTest, RefusedAddressesSayWhy) {
    // One character over the limit while no label exceeds 63, so only the total length can be the
    // ground for refusal.
    const std::string tooLong = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                std::string(62, 'd');  // 254 characters
    // Some rows depend on the order of the checks. "telnet:/bbs.example.org" holds no "://", so
    // its single colon is taken as the start of a port; ":23" has a valid port and fails only for
    // its empty host.
    const std::pair<std::string, const char*> cases[] = {
        {"http://bbs.example.org", "only telnet://, ssh:// and rlogin:// addresses"},
        {"telnet:/bbs.example.org", "the port must be"},
        {"bbs.example.org:0", "the port must be a number from 1 to 65535"},
        {"bbs.example.org:65536", "the port must be"},
        {"bbs.example.org:", "the port must be"},
        {"bbs.example.org:23a", "the port must be"},
        {"bbs.example.org:+23", "the port must be"},
        {"bbs example.org", "a name may hold only"},
        {"user@bbs.example.org", "a name may hold only"},
        {"bbs.example.org/path", "a name may hold only"},
        {"bbs_board.example", "a name may hold only"},
        {"bbs..example.org", "each part of a name"},
        {"bbs.example.org.", "each part of a name"},
        {std::string(64, 'a') + ".example", "each part of a name"},
        {"-bbs.example.org", "cannot begin or end with a hyphen"},
        {"bbs-.example.org", "cannot begin or end with a hyphen"},
        {tooLong, "at most 253 characters"},
        {"999.0.2.7", "not an IPv4 address"},
        {"192.0.2", "not an IPv4 address"},
        {"2001:db8::1", "must be written in brackets"},
        {"[2001:db8::1", "must end with ]"},
        {"[bbs.example.org]", "not an IPv6 address"},
        {"[2001:db8::1]x", "only :port may follow"},
        {"[2001:db8::1]:99999", "the port must be"},
        {":23", "no host given"},
        {"ssh://", "no host given"},
        {"", "no address given"},
    };
    for (const auto& [typed, reason] : cases) {
        BoardAddress address;
        // An accepted address returns an empty text, in which no reason can be found, so that
        // fails the check too.
        EXPECT_NE(ParseBoardAddress(typed, address).find(reason), std::string::npos)
            << typed << ": " << ParseBoardAddress(typed, address);
    }
}

}  // namespace
