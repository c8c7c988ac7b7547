/*
 * Dials a board and reports whether it answered, with its banner or the reason it did not.
 * ProbeBoard resolves the name and tries the addresses in turn; on the first that connects,
 * Converse has Listen gather what the board sends and picks the banner from it. One deadline, set
 * before the name is resolved, is shared by connecting and listening, so a slow step leaves less
 * time for the next. The sockets are non-blocking, and the waiting is done in poll.
 */
#include "door/board_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "door/address_scope.h"
#include "driver/caller/telnet.h"
#include "listfile/listing_addresses.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t MaxBanner = 60;
constexpr char Escape = 27;

// Never negative, since poll takes a negative time-out as no limit. Less than a millisecond left
// rounds down to 0, which counts as passed.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Closes a socket of the check's own; nothing written through it is pending.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) (void)close(fd);
    }
};

std::string NumericHost(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST];
    if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "?";
    return host;
}

// The escape sequence at text[at] (ESC [ ... final byte, or ESC and one character): its length.
std::size_t EscapeLength(const std::string& text, std::size_t at) {
    // An escape cut off by the end of the text takes all that is left. The length is thus at least
    // 1, and the scan in FirstPrintableLine moves on.
    if (at + 1 >= text.size()) return text.size() - at;
    if (text[at + 1] != '[') return 2;
    // In ESC [1;31m the first byte from 0x40 to 0x7E is the m at offset 6, so the length is 7.
    std::size_t end = at + 2;
    while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
    return end < text.size() ? end - at + 1 : text.size() - at;
}

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = line.find_last_not_of(' ');
    // Cut after trimming, so leading blanks do not use up the 60 characters.
    return line.substr(first, std::min(last - first + 1, MaxBanner));
}

// Connects within limit; 0, or the errno of the failure (ETIMEDOUT when the limit passed).
int ConnectWithin(int fd, const addrinfo& address, int limit) {
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    pollfd waiting{fd, POLLOUT, 0};
    int ready = 0;
    while ((ready = poll(&waiting, 1, limit)) == -1 && errno == EINTR) {
    }
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    // A failed connect makes the socket writable too; SO_ERROR tells the outcome, 0 for a
    // connection.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == -1) return errno;
    return error;
}

// What the board says, until its banner line is complete, bannerBytes have
// come, it closes or the deadline passes. spoke tells whether anything came.
std::string Listen(int fd, AddressScheme scheme, Clock::time_point deadline, std::size_t bannerBytes, bool& spoke) {
    spoke = false;
    TelnetLine telnet(TelnetLine::Role::RefuseAll);
    std::string data, received;
    char buffer[512];
    // Counts raw bytes, not decoded text, so a board that sends endless telnet options still
    // reaches the limit.
    while (received.size() < bannerBytes) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // With 4000 of 4096 bytes in, this asks for at most 96.
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, bannerBytes - received.size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Set before decoding, so a board that sends only telnet options has answered.
        spoke = true;
        received.append(buffer, static_cast<std::size_t>(got));
        if (scheme == AddressScheme::Telnet) {
            std::string answers;
            telnet.Receive({buffer, static_cast<std::size_t>(got)}, data, answers);
            // A board that stops reading gets no more refusals; what it said still counts.
            if (!answers.empty() && send(fd, answers.data(), answers.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
        } else {
            data.append(buffer, static_cast<std::size_t>(got));
        }
        // Only text before the last line end is judged; a banner split over two reads waits for
        // its rest.
        const std::size_t lineEnd = data.find_last_of("\r\n");
        if (lineEnd == std::string::npos) continue;
        if (scheme == AddressScheme::Ssh ? data.find("SSH-") < lineEnd : !FirstPrintableLine(data.substr(0, lineEnd)).empty())
            break;
    }
    return data;
}

std::string SshIdentification(const std::string& data) {
    // The identification may follow other lines. The second search lands on the line feed, hence
    // the + 1 below; with no such line, the first printable one serves.
    const std::size_t at = data.rfind("SSH-", 0) == 0 ? 0 : data.find("\nSSH-");
    if (at == std::string::npos) return FirstPrintableLine(data);
    return FirstPrintableLine(data.substr(at == 0 ? 0 : at + 1));
}

ProbeResult Converse(int fd, const BoardAddress& address, Clock::time_point deadline, std::size_t bannerBytes) {
    ProbeResult result;
    if (address.scheme == AddressScheme::Rlogin) {
        result.answered = true;
        return result;
    }
    bool spoke = false;
    const std::string data = Listen(fd, address.scheme, deadline, bannerBytes, spoke);
    if (!spoke) {
        // Silence with time left means the connection was closed or reading failed.
        result.failure = MillisecondsUntil(deadline) == 0 ? CheckFailure::TimedOut : CheckFailure::Closed;
        return result;
    }
    result.answered = true;
    result.banner = address.scheme == AddressScheme::Ssh ? SshIdentification(data) : FirstPrintableLine(data);
    return result;
}

}  // namespace

std::string FirstPrintableLine(const std::string& text) {
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == Escape) {
            at += EscapeLength(text, at);
            continue;
        }
        ++at;
        if (c == '\r' || c == '\n') {
            // A line that is blank once cleaned is passed over: ESC [2J, a line end, then "
            // Welcome" gives "Welcome".
            const std::string trimmed = Trimmed(line);
            if (!trimmed.empty()) return trimmed;
            line.clear();
        } else if (c >= 32 && c < 127) {
            line += c;
        }
    }
    // The last line counts even without a line end.
    return Trimmed(line);
}

ProbeResult ProbeBoard(const BoardAddress& address, bool allowLocal, const ProbeLimits& limits) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.boardMilliseconds);
    ProbeResult result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (resolved != 0) {
        result.failure = CheckFailure::NoSuchHost;
        // For EAI_SYSTEM the cause is in errno.
        result.detail = resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved);
        return result;
    }
    // Stands when every address is skipped as local.
    result.failure = CheckFailure::NotContacted;
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        const std::string host = NumericHost(candidate->ai_addr, candidate->ai_addrlen);
        if (!allowLocal && IsLocalNetworkAddress(candidate->ai_addr)) {
            // Once an address has been dialled, its failure is kept rather than replaced by this
            // note.
            if (result.failure == CheckFailure::NotContacted)
                result.detail = host + " is in a local network (--private allows it)";
            continue;
        }
        // With 3 s left for the board, a 5 s connect limit shrinks to 3 s.
        const int limit = std::min(limits.connectMilliseconds, MillisecondsUntil(deadline));
        if (limit == 0) {
            result.failure = CheckFailure::TimedOut;
            break;
        }
        Socket socket;
        socket.fd = ::socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int error = socket.fd < 0 ? errno : ConnectWithin(socket.fd, *candidate, limit);
        if (error == 0) {
            // The first connection ends the search, even if the board then stays silent. The
            // result replaces any failure from earlier addresses.
            result = Converse(socket.fd, address, deadline, limits.bannerBytes);
            result.detail = host;
            break;
        }
        // Overwritten by each failed address, so the last one dialled is reported.
        result.failure = error == ETIMEDOUT ? CheckFailure::TimedOut : CheckFailure::Refused;
        result.detail = host + ": " + std::strerror(error);
    }
    freeaddrinfo(found);
    return result;
}
