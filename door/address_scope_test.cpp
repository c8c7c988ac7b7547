/*
 * Runs IsLocalNetworkAddress over addresses written as text, one list that must count as local and
 * one that must not. IsLocal turns each text into a socket address, trying IPv4 first and IPv6
 * after it.
 */
#include "door/address_scope.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace {

bool IsLocal(const std::string& text) {
    sockaddr_storage storage{};
    // Both pointers view the same storage, which has room for either family.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
    } else {
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr), 1) << text;
        v6->sin6_family = AF_INET6;
    }
    return IsLocalNetworkAddress(reinterpret_cast<sockaddr*>(&storage));
}

TEST(AddressScopeTest, TheBoardsOwnNetworksAreToldFromTheInternet) {
    for (const char* local : {"0.0.0.0", "0.1.2.3", "127.0.0.1", "127.255.255.254", "10.0.0.1", "172.16.0.1",
                              "172.31.255.255", "192.168.1.1", "169.254.169.254", "100.64.0.1", "100.127.255.255",
                              "224.0.0.1", "239.255.255.250", "::", "::1", "fe80::1", "fc00::1", "fd12:3456::1",
                              "ff02::1", "::ffff:127.0.0.1", "::ffff:10.1.2.3", "fec0::1"})
        EXPECT_TRUE(IsLocal(local)) << local;
    for (const char* internet : {"1.1.1.1", "8.8.8.8", "172.15.255.255", "172.32.0.1", "192.0.2.7", "100.63.255.255",
                                 "100.128.0.1", "169.253.1.1", "223.255.255.255", "2001:db8::1", "2606:4700::1111",
                                 "::ffff:8.8.8.8"})
        EXPECT_FALSE(IsLocal(internet)) << internet;
}

}  // namespace
