#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A board's internet address as callers type it and the check dials it:
//
//     [telnet:// | ssh:// | rlogin://] host [:port]
//
// host is a name of RFC 1123 letters, digits, hyphens and dots (at most 253
// characters, parts of 1 to 63 that neither begin nor end with a hyphen), an
// IPv4 address in dotted form, or an IPv6 address in brackets. The port is 1
// to 65535; without one it is the scheme's own (telnet 23, ssh 22, rlogin
// 513), and without a scheme the address is a telnet one. Nothing else is an
// address: no user name, path, query or blank.
enum class AddressScheme { Telnet, Ssh, Rlogin };

struct BoardAddress {
    AddressScheme scheme = AddressScheme::Telnet;
    std::string host;  // an IPv6 address without its brackets
    uint16_t port = 23;
    bool ipv6 = false;
};

// Empty on success, otherwise a short reason for the caller
// ("the port must be a number from 1 to 65535").
std::string ParseBoardAddress(std::string_view text, BoardAddress& address);

// The one text form an address is kept and shown in: the scheme only when it
// is not telnet, the port only when it is not the scheme's own
// ("bbs.example.org", "ssh://[2001:db8::1]:2222").
std::string AddressText(const BoardAddress& address);
