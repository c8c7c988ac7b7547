/*
 * Turns a typed address into a BoardAddress and back into text. ParseBoardAddress strips the
 * scheme, which also sets the default port, then splits host from port and checks each.
 * AddressText leaves out what the parser would fill in again by itself. Both directions use the
 * same Schemes table, so the text of a parsed address reads back as the same address.
 */
#include "listfile/board_address.h"

#include <arpa/inet.h>

#include <array>

namespace {

struct SchemeName {
    AddressScheme scheme;
    std::string_view prefix;
    uint16_t port;
};

// Prefixes must be lower case, since ReadScheme lowers only the typed letters. The Telnet row
// stays first: SchemeOf falls back on it.
constexpr std::array<SchemeName, 3> Schemes{{
    {AddressScheme::Telnet, "telnet://", 23},
    {AddressScheme::Ssh, "ssh://", 22},
    {AddressScheme::Rlogin, "rlogin://", 513},
}};

constexpr std::size_t MaxNameLength = 253;
constexpr std::size_t MaxLabelLength = 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const SchemeName& SchemeOf(AddressScheme scheme) {
    for (const SchemeName& name : Schemes)
        if (name.scheme == scheme) return name;
    return Schemes[0];
}

// Removes a known scheme prefix (any letter case) from text.
std::string ReadScheme(std::string_view& text, BoardAddress& address) {
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) return {};
    for (const SchemeName& name : Schemes) {
        if (separator + 3 != name.prefix.size()) continue;
        bool same = true;
        // Setting bit 0x20 lowers an ASCII capital: 'T' (0x54) becomes 't' (0x74).
        for (std::size_t i = 0; i < separator && same; ++i) same = (text[i] | 0x20) == name.prefix[i];
        if (!same) continue;
        address.scheme = name.scheme;
        address.port = name.port;
        text.remove_prefix(name.prefix.size());
        return {};
    }
    return "only telnet://, ssh:// and rlogin:// addresses can be kept";
}

std::string ReadPort(std::string_view digits, uint16_t& port) {
    const char* reason = "the port must be a number from 1 to 65535";
    // Five digits keep value at 99999 or below, so it cannot overflow; the range check then
    // refuses 65536 and up. Leading zeros pass: "00023" is 23.
    if (digits.empty() || digits.size() > 5) return reason;
    uint32_t value = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) return reason;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return reason;
    port = static_cast<uint16_t>(value);
    return {};
}

std::string CheckName(std::string_view name) {
    if (name.size() > MaxNameLength) return "a name may be at most 253 characters long";
    bool allDigits = true;
    std::size_t labelStart = 0;
    // Runs one step past the last character so that the end closes the final label as a dot does.
    // A trailing dot thus leaves an empty label and is refused.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.') {
            const char c = name[i];
            if (!IsLetter(c) && !IsDigit(c) && c != '-') return "a name may hold only letters, digits, hyphens and dots";
            allDigits = allDigits && IsDigit(c);
            continue;
        }
        const std::string_view label = name.substr(labelStart, i - labelStart);
        if (label.empty() || label.size() > MaxLabelLength)
            return "each part of a name between dots must be 1 to 63 characters long";
        if (label.front() == '-' || label.back() == '-') return "a part of a name cannot begin or end with a hyphen";
        labelStart = i + 1;
    }
    // Digits and dots alone are meant as an IPv4 address.
    if (allDigits) {
        in_addr ignored{};
        if (inet_pton(AF_INET, std::string(name).c_str(), &ignored) != 1) return "that is not an IPv4 address";
    }
    return {};
}

}  // namespace

std::string ParseBoardAddress(std::string_view text, BoardAddress& address) {
    // After a refusal scheme, port or ipv6 may already be changed, so address counts only when the
    // returned text is empty. text must not view address.host, which is cleared here.
    address = {};
    if (text.empty()) return "no address given";
    std::string reason = ReadScheme(text, address);
    if (!reason.empty()) return reason;
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return "an IPv6 address must end with ]";
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return "only :port may follow an IPv6 address";
        if (!rest.empty()) port = rest.substr(1);
        in6_addr ignored{};
        if (inet_pton(AF_INET6, std::string(host).c_str(), &ignored) != 1) return "that is not an IPv6 address";
        address.ipv6 = true;
        // Tests rest, not port, so that "[2001:db8::1]:" is refused instead of getting the default
        // port.
        if (!rest.empty()) reason = ReadPort(port, address.port);
    } else {
        // A single colon starts a port; with two or more, as in 2001:db8::1, host and port could
        // not be told apart.
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return "an IPv6 address must be written in brackets";
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            reason = ReadPort(text.substr(colon + 1), address.port);
        }
        if (reason.empty()) reason = host.empty() ? "no host given" : CheckName(host);
    }
    if (!reason.empty()) return reason;
    address.host = host;
    return {};
}

std::string AddressText(const BoardAddress& address) {
    const SchemeName& scheme = SchemeOf(address.scheme);
    std::string text = address.scheme == AddressScheme::Telnet ? "" : std::string(scheme.prefix);
    text += address.ipv6 ? "[" + address.host + "]" : address.host;
    // Compared with the scheme's own port: ssh on 23 keeps ":23", telnet on 23 drops it.
    if (address.port != scheme.port) text += ":" + std::to_string(address.port);
    return text;
}
