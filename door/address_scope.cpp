/*
 * Tells the board's own networks from the internet by address family. IPv4 goes through a table of
 * prefixes in host byte order, and an IPv4 address mapped into IPv6 goes through the same table.
 * Any other family counts as local, so a caller that refuses local addresses refuses it too.
 */
#include "door/address_scope.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace {

struct Range {
    uint32_t base;
    // Leading bits that count, at least 1: a shift by 32 would be undefined.
    int bits;
};

constexpr Range LocalIpv4[] = {
    {0x00000000, 8},   // unspecified, "this network"
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // shared (carrier NAT)
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local
    {0xAC100000, 12},  // private
    {0xC0A80000, 16},  // private
    {0xE0000000, 4},   // multicast
};

bool IsLocalIpv4(uint32_t address) {
    for (const Range& range : LocalIpv4)
        if ((address >> (32 - range.bits)) == (range.base >> (32 - range.bits))) return true;
    return false;
}

bool IsLocalIpv6(const in6_addr& address) {
    const uint8_t* bytes = address.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        uint32_t v4 = 0;
        std::memcpy(&v4, bytes + 12, 4);
        return IsLocalIpv4(ntohl(v4));
    }
    return IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_LINKLOCAL(&address) ||
           IN6_IS_ADDR_SITELOCAL(&address) || IN6_IS_ADDR_MULTICAST(&address) || (bytes[0] & 0xFE) == 0xFC;
}

}  // namespace

bool IsLocalNetworkAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return IsLocalIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    if (address->sa_family == AF_INET6) return IsLocalIpv6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return true;  // no other family is ever dialled
}
