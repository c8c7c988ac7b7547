#pragma once
#include <sys/socket.h>

// Whether an address lies in the board's own networks rather than on the
// internet: loopback, private (RFC 1918, the shared 100.64.0.0/10, IPv6
// unique local), link-local, multicast or unspecified (0.0.0.0/8, ::). An
// IPv4 address mapped into IPv6 counts as that IPv4 address.
bool IsLocalNetworkAddress(const sockaddr* address);
