#include "driver/serial/serial_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <strings.h>

#include "driver/serial/serial_rates.h"

namespace {

bool IsStdio(std::string_view spec) {
    return spec.size() == 5 && strncasecmp(spec.data(), "STDIO", 5) == 0;
}

// "FD:n" gives n; anything else -1.
int InheritedDescriptor(std::string_view spec) {
    if (spec.size() < 4 || strncasecmp(spec.data(), "FD:", 3) != 0) return -1;
    int fd = -1;
    const char* end = spec.data() + spec.size();
    const auto [stop, error] = std::from_chars(spec.data() + 3, end, fd);
    if (error != std::errc() || stop != end || fd < 0) return -1;
    return fd;
}

// What is wrong with a descriptor the line reads (or writes): 0 when
// nothing, otherwise an errno value. One open for the other direction only,
// or for no reading or writing at all (O_PATH), can never carry the call.
int DescriptorProblem(int fd, bool forReading) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1) return errno;
    const int access = flags & O_ACCMODE;
    if ((flags & O_PATH) != 0 || access == (forReading ? O_WRONLY : O_RDONLY)) return EBADF;
    return 0;
}

int DescriptorsProblem(int readFd, int writeFd) {
    const int reading = DescriptorProblem(readFd, true);
    return reading != 0 ? reading : DescriptorProblem(writeFd, false);
}

int SpecProblem(std::string_view spec) {
    if (IsStdio(spec)) return DescriptorsProblem(STDIN_FILENO, STDOUT_FILENO);
    if (const int fd = InheritedDescriptor(spec); fd >= 0) return DescriptorsProblem(fd, fd);
    // Opening a device only to look at it could hang up a modem line on
    // close, so the probe asks whether it is there and may be used.
    const std::string path(spec);
    return access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
}

bool Save(int fd, SavedDescriptor& saved) {
    saved = SavedDescriptor{};
    saved.fd = fd;
    saved.statusFlags = fcntl(fd, F_GETFL);
    if (saved.statusFlags == -1) return false;
    saved.isTerminal = tcgetattr(fd, &saved.settings) == 0;
    return true;
}

bool IsTcpSocket(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return false;
    int type = 0, protocol = 0;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
    size = sizeof protocol;
    return getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 && protocol == IPPROTO_TCP;
}

// Nagle's algorithm would hold each of the door's writes after the first
// until the caller's delayed acknowledgement: a page pause on TCP would take
// tens of milliseconds. The setting found is kept, to be given back.
int SendAtOnce(SavedDescriptor& saved) {
    if (!IsTcpSocket(saved.fd)) return 0;
    int found = 0;
    socklen_t size = sizeof found;
    if (getsockopt(saved.fd, IPPROTO_TCP, TCP_NODELAY, &found, &size) != 0) return errno;
    const int on = 1;
    if (found == 0 && setsockopt(saved.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return errno;
    saved.noDelay = found != 0;
    return 0;
}

bool MakeNonBlocking(const SavedDescriptor& saved) {
    return fcntl(saved.fd, F_SETFL, saved.statusFlags | O_NONBLOCK) == 0;
}

bool KeepFromChildren(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags != -1 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool OpenDescriptors(std::string_view spec, LineState& line) {
    line.ownsDescriptor = false;
    if (IsStdio(spec)) {
        line.readFd = STDIN_FILENO;
        line.writeFd = STDOUT_FILENO;
    } else if (const int fd = InheritedDescriptor(spec); fd >= 0) {
        line.readFd = line.writeFd = fd;
    } else {
        const std::string path(spec);
        const int device = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (device < 0) return false;
        line.readFd = line.writeFd = device;
        line.ownsDescriptor = true;
        return true;
    }
    return DescriptorsProblem(line.readFd, line.writeFd) == 0 && KeepFromChildren(line.readFd) &&
           KeepFromChildren(line.writeFd);
}

tcflag_t CharacterSize(int16_t dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

tcflag_t ParityFlags(int16_t parity) {
    switch (parity) {
        case 1: return PARENB | PARODD;
        case 2: return PARENB;
        case 3: return PARENB | CMSPAR | PARODD;
        case 4: return PARENB | CMSPAR;
        default: return 0;
    }
}

void CloseAndForget(LineState& line) {
    if (line.ownsDescriptor) close(line.readFd);
    line.readFd = line.writeFd = -1;
    line.ownsDescriptor = false;
}

}  // namespace

std::string DefaultLineName(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

bool LineAvailable(std::string_view spec) { return SpecProblem(spec) == 0; }

std::string LineProblem(std::string_view spec) {
    const int problem = SpecProblem(spec);
    return problem == 0 ? std::string() : std::strerror(problem);
}

bool OpenLine(std::string_view spec, LineState& line) {
    line.restorePending.store(false);
    if (!OpenDescriptors(spec, line)) {
        CloseAndForget(line);
        return false;
    }
    const bool separate = line.writeFd != line.readFd;
    line.saved[1] = SavedDescriptor{};
    // Everything is saved before anything changes: fd 0 and 1 may be one terminal.
    if (!Save(line.readFd, line.saved[0]) || (separate && !Save(line.writeFd, line.saved[1]))) {
        CloseAndForget(line);
        return false;
    }
    line.hasModemLines = line.saved[0].isTerminal && ioctl(line.readFd, TIOCMGET, &line.savedModemLines) == 0;
    struct stat written {};
    line.gathersWrites = fstat(line.writeFd, &written) == 0 && S_ISSOCK(written.st_mode);
    line.readsTcp = IsTcpSocket(line.readFd);
    line.noDelayFailure = SendAtOnce(line.saved[0]);
    if (separate && line.noDelayFailure == 0) line.noDelayFailure = SendAtOnce(line.saved[1]);
    line.restorePending.store(true);
    if (!MakeNonBlocking(line.saved[0]) || (separate && !MakeNonBlocking(line.saved[1]))) {
        CloseLine(line);
        return false;
    }
    return true;
}

termios RawSettings(const termios& found, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits) {
    termios raw = found;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The door does CTS flow itself and never lowers RTS; closing must not hang up.
    raw.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    raw.c_cflag |= CharacterSize(dataBits) | ParityFlags(parity) | (stopBits == 2 ? CSTOPB : 0) | CREAD | CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // A rate the table does not know (only a line without a UART gets this
    // far with one) leaves the line's speed as found.
    if (RateCodeKnown(rateCode)) {
        const speed_t speed = RateSpeed(rateCode);
        cfsetispeed(&raw, speed);
        cfsetospeed(&raw, speed);
    }
    return raw;
}

bool SetLineRaw(const LineState& line, int16_t rateCode, int16_t parity, int16_t stopBits, int16_t dataBits) {
    for (const SavedDescriptor& saved : line.saved) {
        if (saved.fd < 0 || !saved.isTerminal) continue;
        const termios raw = RawSettings(saved.settings, rateCode, parity, stopBits, dataBits);
        if (tcsetattr(saved.fd, TCSANOW, &raw) != 0) return false;
    }
    return true;
}

bool AcknowledgeAtOnce(const LineState& line) {
    if (!line.readsTcp) return true;
    const int on = 1;
    return setsockopt(line.readFd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0;
}

void RestoreLine(LineState& line) {
    if (!line.restorePending.exchange(false)) return;
    for (const SavedDescriptor& saved : line.saved) {
        if (saved.fd < 0) continue;
        // Every setting as found, HUPCL included: it acts only at the line's
        // last close, and the board that holds the line open asked for it.
        if (saved.isTerminal) tcsetattr(saved.fd, TCSANOW, &saved.settings);
        if (saved.noDelay == 0) setsockopt(saved.fd, IPPROTO_TCP, TCP_NODELAY, &saved.noDelay, sizeof saved.noDelay);
        fcntl(saved.fd, F_SETFL, saved.statusFlags);
    }
    if (line.hasModemLines) ioctl(line.readFd, TIOCMSET, &line.savedModemLines);
}

void CloseLine(LineState& line) {
    RestoreLine(line);
    CloseAndForget(line);
    line.saved[0] = line.saved[1] = SavedDescriptor{};
}
