#pragma once
// A call over loopback TCP for the tests and benchmarks: the door's end and
// the caller's end of one connection on 127.0.0.1, both close-on-exec. The
// caller's end sends each write at once, as a telnet client's does; the
// door's end is left as a listener hands it over.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// True when both ends are open.
inline bool LoopbackCall(int& door, int& caller) {
    door = -1;
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int on = 1;
    if (listener >= 0 && caller >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        connect(caller, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
        door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (listener >= 0) close(listener);
    if (door >= 0) return true;
    if (caller >= 0) close(caller);
    caller = -1;
    return false;
}
