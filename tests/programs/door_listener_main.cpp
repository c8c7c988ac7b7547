// A board's telnet listener in small: listens on a free port of 127.0.0.1,
// prints "listening on port N", takes one call and runs the program given
// on it, with "LINE=FD:n" added to its arguments.
//
//   door_listener tarvell door.cfg
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: door_listener program [argument...]\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("door_listener");
        return 1;
    }
    std::printf("listening on port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    const int call = accept(listener, nullptr, nullptr);
    if (call < 0) {
        std::perror("door_listener: accept");
        return 1;
    }
    close(listener);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    arguments.push_back("LINE=FD:" + std::to_string(call));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    std::perror("door_listener: exec");
    return 1;
}
