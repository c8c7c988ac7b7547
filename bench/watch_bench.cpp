// The sysop's console for a door without a terminal, in one run: the real
// door with a caller on loopback TCP, a watching terminal speaking the node's protocol on its
// socket, and `cat` on the same kinds of line for the baselines. Figures: a
// caller's key to the frame that shows it on the watching terminal (target
// one paint frame, 40 ms); a watcher's key to its echo at the caller against
// a round trip through cat on loopback TCP (target 1 ms more); a watched door's
// echo to its caller against cat (target 1.1x); and the wake-ups a second of
// a door asleep at its menu, listening for watchers, against the same door
// with a sysop terminal, which does not listen (target at most 1 more).
// Prints figures and ratios; it is not a test. Argument: the path of tarvell.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/door_process.h"
#include "driver/serial/loopback_call.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 400;
constexpr int IdleSeconds = 5;
const std::string AttachHello("H\0\x07\x01" "AU\0\x19\0\x50", 10);

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteAll(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror("write");
        std::exit(1);
    }
}

// Reads what is there, waiting up to `millis` for the first byte; "" on time-out.
std::string ReadSome(int fd, int millis = 5000) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, millis) <= 0) return "";
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// Reads until `text` has come (true) or nothing comes for 5 s.
bool ReadUntil(int fd, const std::string& text) {
    std::string got;
    while (got.find(text) == std::string::npos) {
        const std::string more = ReadSome(fd);
        if (more.empty()) return false;
        got += more;
        if (got.size() > 1 << 20) got.erase(0, got.size() - text.size());
    }
    return true;
}

// A board's directory and the door with its caller on a socket; with a
// sysop terminal (a pseudo-terminal, read and dropped) when asked.
class Door {
public:
    Door(const char* tarvell, bool withTerminal) {
        char name[] = "/tmp/watch_bench.XXXXXX";
        dir_ = mkdtemp(name);
        Write("door.cfg", dir_ + "/DOOR.SYS\r\nBench Board\r\nSam\r\nSysop\r\n");
        Write("DOOR.SYS", BenchDoorSys());
        mkdir((dir_ + "/run").c_str(), 0700);
        int line = -1;
        if (!LoopbackCall(line, caller)) std::exit(1);
        int slave = -1;
        if (withTerminal && openpty(&terminal, &slave, nullptr, nullptr, nullptr) != 0) std::exit(1);
        const std::string option = "LINE=FD:" + std::to_string(line);
        const std::string runtime = "XDG_RUNTIME_DIR=" + dir_ + "/run";
        pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            putenv(const_cast<char*>(runtime.c_str()));
            setsid();
            const int null = open("/dev/null", O_RDWR);
            dup2(withTerminal ? slave : null, 0);
            dup2(withTerminal ? slave : null, 1);
            dup2(null, 2);
            fcntl(line, F_SETFD, 0);
            execl(tarvell, tarvell, "door.cfg", option.c_str(), "NOTELNET", "CP437", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(line);
        if (slave >= 0) close(slave);
        if (withTerminal) drainer_ = std::thread([this] { while (!ReadSome(terminal, 200).empty() || !stop_) {} });
    }
    ~Door() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        stop_ = true;
        if (drainer_.joinable()) drainer_.join();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Socket() const { return dir_ + "/run/tarvell/node1"; }

    int caller = -1;
    int terminal = -1;
    pid_t pid = -1;

private:
    void Write(const std::string& file, const std::string& text) {
        FILE* out = std::fopen((dir_ + "/" + file).c_str(), "wb");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::exit(1);
        std::fclose(out);
    }
    std::string dir_;
    std::thread drainer_;
    std::atomic<bool> stop_{false};
};

int Watch(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    for (int tries = 0; tries < 100; ++tries) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            WriteAll(fd, AttachHello);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "no node socket at %s\n", path.c_str());
    std::exit(1);
}

// Reads the watcher's socket until a whole frame of the screen has come.
void ReadAFrame(int watcher) {
    std::string got;
    for (;;) {
        const std::string more = ReadSome(watcher);
        if (more.empty()) std::exit(1);
        got += more;
        for (size_t at = 0; at + 3 <= got.size();) {
            const size_t length = static_cast<uint8_t>(got[at + 1]) << 8 | static_cast<uint8_t>(got[at + 2]);
            if (at + 3 + length > got.size()) break;
            if (got[at] == 'F') return;
            at += 3 + length;
        }
    }
}

// The watching terminal's keys, as its protocol carries them.
std::string KeysMessage(const std::string& keys) {
    return std::string("K\0", 2) + static_cast<char>(keys.size()) + keys;
}

// A key and its rub-out at the menu, each timed from its write to what `sees` it.
template <typename Seen>
std::vector<double> KeyTimes(int typist, Seen sees) {
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        for (const std::string key : {"1", "\b"}) {
            const Clock::time_point start = Clock::now();
            WriteAll(typist, key);
            sees();
            times.push_back(MicrosSince(start));
        }
    }
    return times;
}

// The round trip through cat on loopback TCP: the baseline of both echo figures.
double CatEchoMicros() {
    int line = -1, caller = -1;
    if (!LoopbackCall(line, caller)) std::exit(1);
    const pid_t cat = fork();
    if (cat == 0) {
        dup2(line, 0);
        dup2(line, 1);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(line);
    const double micros = Median(KeyTimes(caller, [&] { ReadSome(caller); }));
    kill(cat, SIGTERM);
    waitpid(cat, nullptr, 0);
    close(caller);
    return micros;
}

double IdleWakeUpsPerSecond(const Door& door) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = WakeUps(door.pid);
    std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
    return static_cast<double>(WakeUps(door.pid) - before) / IdleSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: watch_bench path/to/tarvell\n");
        return 1;
    }
    // The door runs in a directory of its own.
    char tarvell[PATH_MAX];
    if (realpath(argv[1], tarvell) == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const double cat = CatEchoMicros();
    Door door(tarvell, false);
    if (!ReadUntil(door.caller, "Select =>")) return 1;
    const std::vector<double> unwatchedEcho = KeyTimes(door.caller, [&] { ReadSome(door.caller); });
    const int watcher = Watch(door.Socket());
    ReadAFrame(watcher);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!ReadSome(watcher, 50).empty()) {}

    // The caller types: its echo, then the watcher's frame. The watcher
    // types: its key's echo at the caller (the watcher's frames are read
    // after the clock has stopped).
    std::vector<double> toWatcher, callerEcho, watcherKey;
    for (int round = 0; round < Rounds; ++round) {
        for (const std::string key : {"1", "\b"}) {
            const Clock::time_point start = Clock::now();
            WriteAll(door.caller, key);
            ReadSome(door.caller);
            callerEcho.push_back(MicrosSince(start));
            ReadAFrame(watcher);
            toWatcher.push_back(MicrosSince(start));
        }
        for (const std::string key : {"1", "\b"}) {
            const Clock::time_point start = Clock::now();
            WriteAll(watcher, KeysMessage(key));
            ReadSome(door.caller);
            watcherKey.push_back(MicrosSince(start));
            ReadAFrame(watcher);
        }
    }
    const double idleWatched = IdleWakeUpsPerSecond(door);
    close(watcher);
    const double idleListening = IdleWakeUpsPerSecond(door);
    Door local(tarvell, true);
    if (!ReadUntil(local.caller, "Select =>")) return 1;
    const double idleLocal = IdleWakeUpsPerSecond(local);

    std::printf("caller's key to the watcher's frame  median %8.3f ms   99%% %8.3f ms   (target 40 ms)\n",
                Median(toWatcher) / 1000, [&] {
                    std::vector<double> sorted = toWatcher;
                    std::sort(sorted.begin(), sorted.end());
                    return sorted[sorted.size() * 99 / 100] / 1000;
                }());
    std::printf("watcher's key to the caller's echo   door %8.3f ms   cat round trip %8.3f ms   more %7.3f ms "
                "(target 1 ms)\n",
                Median(watcherKey) / 1000, cat / 1000, (Median(watcherKey) - cat) / 1000);
    std::printf("watched door's echo to its caller    door %8.3f ms   cat %8.3f ms   ratio %5.2f (target 1.1)\n",
                Median(callerEcho) / 1000, cat / 1000, Median(callerEcho) / cat);
    std::printf("the same door unwatched              door %8.3f ms   cat %8.3f ms   ratio %5.2f (for comparison)\n",
                Median(unwatchedEcho) / 1000, cat / 1000, Median(unwatchedEcho) / cat);
    std::printf("wake-ups a second asleep at the menu: listening %5.2f, watched %5.2f, with a sysop terminal "
                "(not listening) %5.2f (target: listening at most 1 more)\n",
                idleListening, idleWatched, idleLocal);
    return 0;
}
