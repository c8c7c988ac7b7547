// The caller's line against `cat` on the same kind of line, in one run, on a
// pseudo-terminal and on loopback TCP as a telnet caller's (its own end
// sending each write at once, the door's end as a listener hands it over):
// a 10,000-row search result sent through the driver one character a call
// (colour sequences and line ends as whole texts) and through the kit's own
// PrintText one field a call, with the local screen headless; the bytes per
// write() call these make; and the time from a caller's key to its echo (on
// TCP also through the kit and its telnet, against cat key by key).
// Given the path of tarvell it also runs the door itself on a list of 10,000
// entries: the search result (the median of several searches, each against
// cat of its bytes, with the processor time the door used), every page pause
// of the whole list (Enter to the next page's prompt), the echo at the menu
// (median and 99th percentile, each key followed by one to an echoing cat),
// the processor and wake-ups it uses asleep at the menu, the door's peak
// memory through the session, and its start-up to the first menu against
// starting /bin/true the same way: on TCP with a caller whose terminal
// answers the cursor probe, one that answers only telnet, and a silent one.
// Last come the TCP figures beside the pseudo-terminal's.
// Prints figures and ratios; it is not a test.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/door_process.h"
#include "driver/caller/caller_stream.h"
#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/loopback_call.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_ports.h"
#include "driver/serial/serial_service.h"
#include "driver/system/clock.h"
#include "kit/session/session_state.h"
#include "kit/terminal/comm_port.h"
#include "kit/terminal/output.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int16_t Port = 1;
constexpr int Rows = 10000;
constexpr int EchoRounds = 2000;
constexpr size_t DoorEchoKeys = 500;
constexpr int StartRounds = 40;
constexpr int SilentStartRounds = 5;  // each waits out the door's fixed time
constexpr int PageRows = 19;          // the listing's page
constexpr const char* PausePrompt = "to continue.";
constexpr int SearchRounds = 15;
constexpr int IdleSeconds = 5;

// One piece of output: a whole text (colour sequence, line end) or plain
// characters that go one call each.
struct Piece {
    std::string text;
    bool oneByOne;
};

std::vector<Piece> SearchResult(std::string& stream) {
    std::vector<Piece> pieces;
    const char* colors[] = {"\x1b[0;1;33m", "\x1b[0;1;36m", "\x1b[0;1;32m", "\x1b[0;1;35m", "\x1b[0;37m"};
    for (int row = 0; row < Rows; ++row) {
        char name[64], phone[16], speed[8], software[8], notes[32];
        std::snprintf(name, sizeof name, "%-30.30s", ("The Board Number " + std::to_string(row)).c_str());
        std::snprintf(phone, sizeof phone, "%03d-%03d-%04d ", row % 1000, (row * 7) % 1000, row % 10000);
        std::snprintf(speed, sizeof speed, "%-6d", 14400 + (row % 3) * 4800);
        std::snprintf(software, sizeof software, "%-4s", row % 2 ? "PCB" : "WC");
        std::snprintf(notes, sizeof notes, "%-20.20s", "Files, games, mail");
        const std::string fields[] = {name, phone, speed, software, notes};
        for (int field = 0; field < 5; ++field) {
            pieces.push_back({colors[field], false});
            pieces.push_back({fields[field], true});
        }
        pieces.push_back({"\r\n", false});
    }
    for (const Piece& piece : pieces) stream += piece.text;
    return pieces;
}

// The door's way of waiting for room: no spinning.
void Queue(std::string_view text) {
    while (ComWrite(Port, text) == -8) ComWaitForRoom(Port, static_cast<int>(text.size()), 20);
}

void SendACharacterACall(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        if (!piece.oneByOne) {
            Queue(piece.text);
            continue;
        }
        for (const char c : piece.text) Queue(std::string_view(&c, 1));
    }
}

// Reads until `size` bytes came; returns when the last one arrived.
Clock::time_point ReadAll(int fd, size_t size) {
    std::vector<char> buffer(65536);
    size_t got = 0;
    while (got < size) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 5000) <= 0) {
            std::fprintf(stderr, "reader stalled at %zu of %zu bytes\n", got, size);
            std::exit(1);
        }
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) got += static_cast<size_t>(n);
    }
    return Clock::now();
}

pid_t StartCat(int in, int out, const char* file) {
    const pid_t child = fork();
    if (child == 0) {
        if (file) {
            const int source = open(file, O_RDONLY);
            if (source < 0) _exit(127);
            dup2(source, 0);
        } else {
            dup2(in, 0);
        }
        dup2(out, 1);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

void MakeRaw(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
}

struct Line {
    int door = -1;    // the door's end (pty slave, TCP socket)
    int caller = -1;  // the caller's end
    std::string spec;
};

Line MakePty() {
    Line line;
    char name[128] = {};
    if (openpty(&line.caller, &line.door, name, nullptr, nullptr) != 0) std::exit(1);
    MakeRaw(line.door);
    line.spec = name;
    return line;
}

Line MakeTcp() {
    Line line;
    if (!LoopbackCall(line.door, line.caller)) std::exit(1);
    line.spec = "FD:" + std::to_string(line.door);
    return line;
}

void CloseLine(Line& line) {
    close(line.door);
    close(line.caller);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CatStreamSeconds(Line line, const char* file, size_t size) {
    const auto start = Clock::now();
    const pid_t cat = StartCat(-1, line.door, file);
    const auto end = ReadAll(line.caller, size);
    waitpid(cat, nullptr, 0);
    return Seconds(end - start);
}

double DoorStreamSeconds(Line line, const std::vector<Piece>& pieces, size_t size, double& bytesPerWrite) {
    ComUseLine(line.spec);
    if (ComOpen(Port, -1152, 0, 1, 8) != 0) std::exit(1);
    const auto start = Clock::now();
    std::thread caller([&] { ReadAll(line.caller, size); });
    SendACharacterACall(pieces);
    caller.join();
    const auto end = Clock::now();
    const int calls = PortBlocks[PortTable[Port - 1].slot].writeCalls.load();
    bytesPerWrite = static_cast<double>(size) / std::max(calls, 1);
    DriverShutdown();
    return Seconds(end - start);
}

// The kit's output a field a call: each row's five fields in their colours, then a line end.
void PrintFieldByField() {
    const int colors[] = {14, 11, 10, 13, 7};
    char name[64];
    for (int row = 0; row < Rows; ++row) {
        std::snprintf(name, sizeof name, "%-30.30s", ("The Board Number " + std::to_string(row)).c_str());
        const std::string fields[] = {name, "555-555-0101 ", "19200 ", "PCB ", "Files, games, mail  "};
        for (int field = 0; field < 5; ++field) PrintText(fields[field], 0, 0, colors[field]);
        NewLines(1);
    }
}

void StartRemoteSession() {
    LocalTerminalDisable();
    Session.BaudRate = 19200;
    Session.CommPort = Port;
    Session.GraphicsMode = 1;
    Session.CallStartDay = ReadClock().dayNumber;
    Session.LogoffMinute = static_cast<float>(ReadClock().secondsSinceMidnight / 60 + 600);
}

// Returns the stream the caller got, for cat to send the same bytes.
double KitStreamSeconds(Line line, std::string& received, double& bytesPerWrite) {
    ComUseLine(line.spec);
    if (ComOpen(Port, -1152, 0, 1, 8) != 0) std::exit(1);
    std::atomic<bool> done{false};
    Clock::time_point last;
    std::thread caller([&] {
        std::vector<char> buffer(65536);
        for (;;) {
            pollfd in{line.caller, POLLIN, 0};
            if (poll(&in, 1, 200) <= 0) {
                if (done.load()) return;
                continue;
            }
            const ssize_t n = read(line.caller, buffer.data(), buffer.size());
            if (n <= 0) return;
            received.append(buffer.data(), static_cast<size_t>(n));
            last = Clock::now();
        }
    });
    const auto start = Clock::now();
    PrintFieldByField();
    int16_t sent = 0, pending = 1;
    while (pending > 0) {
        ComTxCounts(Port, sent, pending);
        ComWaitForRoom(Port, RingSize, 1);
    }
    done.store(true);
    caller.join();
    const int calls = PortBlocks[PortTable[Port - 1].slot].writeCalls.load();
    bytesPerWrite = static_cast<double>(received.size()) / std::max(calls, 1);
    DriverShutdown();
    return Seconds(last - start);
}

std::string WriteTempFile(const std::string& bytes) {
    char file[] = "/tmp/serial_line_bench.XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
    close(fd);
    return file;
}

// The time from one key to its echo.
double KeyToEchoMicros(int caller) {
    char key = 'a', echo = 0;
    const auto start = Clock::now();
    if (write(caller, &key, 1) != 1) std::exit(1);
    pollfd in{caller, POLLIN, 0};
    while (poll(&in, 1, 5000) > 0 && read(caller, &echo, 1) != 1) {
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Median of the key-to-echo times of EchoRounds keys, one at a time.
double EchoMicros(int caller) {
    std::vector<double> times;
    for (int round = 0; round < EchoRounds; ++round) times.push_back(KeyToEchoMicros(caller));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// cat echoing whatever comes on the line, until StopCat.
pid_t StartEchoingCat(const Line& line) { return StartCat(line.door, line.door, nullptr); }

void StopCat(pid_t cat) {
    kill(cat, SIGTERM);
    waitpid(cat, nullptr, 0);
}

double CatEchoMicros(Line line) {
    const pid_t cat = StartEchoingCat(line);
    const double micros = EchoMicros(line.caller);
    StopCat(cat);
    return micros;
}

// The value below which the given share of the values lie.
double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// The door's prompt: asleep in the door's wait until a key comes, then its
// echo; with throughTelnet, read and echoed by the kit through telnet, each
// key followed by one to an echoing cat on catLine (its median in catMicros).
double DoorEchoMicros(Line line, bool throughTelnet = false, const Line* catLine = nullptr, double* catMicros = nullptr) {
    ComUseLine(line.spec);
    if (ComOpen(Port, -1152, 0, 1, 8) != 0) std::exit(1);
    if (throughTelnet) {
        ChooseTelnet(TelnetChoice::On);
        StartCallerStream(true);  // its opening goes unsent: this caller answers nothing
    }
    std::atomic<bool> done{false};
    std::thread door([&] {
        std::string key;
        while (!done.load()) {
            WaitForActivity(0.05);
            if (throughTelnet) {
                if (RemoteKeyCount() > 0) GetRemoteKey(key);
                if (!key.empty()) SendRemote(key);
                key.clear();
                continue;
            }
            int16_t waiting = 0;
            ComRxCount(Port, waiting);
            if (waiting == 0) continue;
            ComRead(Port, 1, key);
            Queue(key);
        }
    });
    double micros = 0;
    if (catLine == nullptr) {
        micros = EchoMicros(line.caller);
    } else {
        const pid_t cat = StartEchoingCat(*catLine);
        std::vector<double> times, catTimes;
        for (int round = 0; round < EchoRounds; ++round) {
            times.push_back(KeyToEchoMicros(line.caller));
            catTimes.push_back(KeyToEchoMicros(catLine->caller));
        }
        StopCat(cat);
        micros = Median(times);
        *catMicros = Median(catTimes);
    }
    done.store(true);
    door.join();
    DriverShutdown();
    return micros;
}

// What the caller's side answers of what the door asks at its start: as a
// telnet client without a terminal type to tell, on a UTF-8 terminal that
// reports where its cursor is or on one that does not; or nothing at all.
enum class Answers { TelnetAndProbe, TelnetOnly, Nothing };

// The door itself, with a caller on `line`.
class DoorRun {
public:
    DoorRun(const char* tarvell, Line line, Answers answers = Answers::TelnetAndProbe)
        : line_(line), answers_(answers) {
        char name[] = "/tmp/serial_line_door.XXXXXX";
        dir_ = mkdtemp(name);
        Write("door.cfg", dir_ + "/DOOR.SYS\r\nBench Board\r\nSam\r\nSysop\r\n");
        Write("DOOR.SYS", BenchDoorSys());
        std::string list;
        char record[105];
        for (int n = 1; n <= Rows; ++n) {
            std::snprintf(record, sizeof record, "%-25.25s%-12.12s%-4.4s%-5.5s%-28.28s%-30.30s",
                          ("BOARD NUMBER " + std::to_string(n)).c_str(), "555-555-0199", "9600", "PCBRD",
                          "Files, games and mail", "JOHN CALLER");
            list.append(record, 104);
        }
        Write("tarvell.dat", list);
        const std::string option = "LINE=" + line.spec;
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            fcntl(line.door, F_SETFD, 0);  // an inherited socket end stays open across exec
            execl(tarvell, tarvell, "door.cfg", option.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~DoorRun() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Reads until `text` comes after `from`; the end of the text, or npos.
    // Each look covers only what came since the last one (and the text's
    // length before it), so that the caller keeps up as cat's reader does.
    size_t WaitFor(const std::string& text, size_t from = 0) {
        for (;;) {
            const size_t at = received_.find(text, from);
            if (at != std::string::npos) return at + text.size();
            from = std::max(from, received_.size() >= text.size() ? received_.size() - text.size() + 1 : 0);
            pollfd in{line_.caller, POLLIN, 0};
            if (poll(&in, 1, 10000) <= 0) return std::string::npos;
            char buffer[65536];
            const ssize_t n = read(line_.caller, buffer, sizeof buffer);
            if (n <= 0) return std::string::npos;
            AnswerAsATerminal(std::string_view(buffer, static_cast<size_t>(n)));
            received_.append(buffer, static_cast<size_t>(n));
        }
    }
    void AnswerAsATerminal(std::string_view bytes) {
        if (answers_ == Answers::Nothing) return;
        if (bytes.find("\xff\xfd\x18") != std::string_view::npos) Type("\xff\xfc\x18");
        if (answers_ == Answers::TelnetAndProbe && bytes.find("\x1b[6n") != std::string_view::npos)
            Type("\x1b[1;2R");
    }
    void Type(const std::string& keys) {
        if (write(line_.caller, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::exit(1);
    }
    size_t Received() const { return received_.size(); }
    // Drops what came so far, keeping the room: cat's reader keeps nothing,
    // and a growing copy of every search would stall the caller's side.
    void Forget() { received_.clear(); }
    void Reserve(size_t bytes) { received_.reserve(bytes); }
    std::string Bytes(size_t from, size_t to) const { return received_.substr(from, to - from); }
    // The door speaks UTF-8 to the caller: its menu's rules came as such.
    bool SpeaksUtf8() const { return received_.find("\u2500") != std::string::npos; }
    // The door's peak memory so far in KiB (its own: a fork's rusage would
    // count the bench's pages from before the exec).
    long PeakKiB() const {
        FILE* status = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
        if (!status) return -1;
        char text[256];
        long kib = -1;
        while (std::fgets(text, sizeof text, status))
            if (std::sscanf(text, "VmHWM: %ld kB", &kib) == 1) break;
        std::fclose(status);
        return kib;
    }
    // The pages the door alone holds: Private_Clean and Private_Dirty.
    long PrivateKiB() const {
        FILE* rollup = std::fopen(("/proc/" + std::to_string(pid_) + "/smaps_rollup").c_str(), "r");
        if (!rollup) return -1;
        char text[256];
        long total = 0, kib = 0;
        while (std::fgets(text, sizeof text, rollup))
            if (std::sscanf(text, "Private_Clean: %ld kB", &kib) == 1 || std::sscanf(text, "Private_Dirty: %ld kB", &kib) == 1)
                total += kib;
        std::fclose(rollup);
        return total;
    }
    // Processor time of each of the door's threads so far, in seconds.
    std::vector<double> ThreadSeconds() const {
        std::vector<double> seconds;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (!dir) return seconds;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            FILE* stat = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
            if (!stat) continue;
            unsigned long long nanos = 0;
            if (std::fscanf(stat, "%llu", &nanos) == 1) seconds.push_back(nanos / 1e9);
            std::fclose(stat);
        }
        closedir(dir);
        return seconds;
    }
    // Times the door's threads were switched to so far: each is a wake-up.
    long WakeUps() const { return ::WakeUps(pid_); }
    Clock::time_point Started() const { return started_; }
    bool Ended() {
        int status = 0;
        return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    void Write(const std::string& file, const std::string& text) {
        const std::string path = dir_ + "/" + file;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::exit(1);
        std::fclose(out);
    }
    Line line_;
    Answers answers_;
    std::string dir_;
    std::string received_;
    pid_t pid_ = -1;
    Clock::time_point started_;
};

double Total(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return sum;
}

void Report(const char* kind, double door, double cat, const char* unit, double target) {
    std::printf("%-28s door %10.3f %s   cat %10.3f %s   ratio %5.2f (target %.1f)\n", kind, door, unit, cat, unit,
                door / cat, target);
}

// A layer under the door timed on its own, in a way the door's listing does
// not use it: a figure to compare with, the target being the door's.
void ReportForComparison(const char* kind, double door, double cat) {
    std::printf("%-28s door %10.3f ms   cat %10.3f ms   ratio %5.2f (for comparison)\n", kind, door, cat, door / cat);
}

// The whole list, a page at a time: from each Enter to the next full page's
// pause prompt, in milliseconds; then back at the menu. Empty when the door
// stopped answering.
std::vector<double> PagePauses(DoorRun& door) {
    std::vector<double> times;
    door.Forget();
    door.Type("1\r");
    if (door.WaitFor("=>") == std::string::npos) return {};
    door.Forget();
    door.Type("\r");
    if (door.WaitFor(PausePrompt) == std::string::npos) return {};
    // The last page is short and ends with the abbreviations: it is not timed.
    for (int page = 2; page <= Rows / PageRows; ++page) {
        door.Forget();
        const auto typed = Clock::now();
        door.Type("\r");
        if (door.WaitFor(PausePrompt) == std::string::npos) return {};
        times.push_back(1e3 * Seconds(Clock::now() - typed));
    }
    door.Forget();
    door.Type("\r");
    if (door.WaitFor(PausePrompt) == std::string::npos) return {};
    door.Forget();
    door.Type("\r");
    if (door.WaitFor("Select =>") == std::string::npos) return {};
    return times;
}

// What one more node costs: a second door, started while this one runs,
// through one search; then the pages it alone holds. The program's pages
// both nodes use and the C library's are shared, and so not counted.
long OneMoreNodeKiB(const char* tarvell, Line (*make)()) {
    Line line = make();
    long kib = -1;
    {
        DoorRun node(tarvell, line);
        node.Reserve(4 << 20);
        if (node.WaitFor("Select =>") != std::string::npos) {
            node.Type("1\r");
            if (node.WaitFor("=>", node.Received()) != std::string::npos) {
                const size_t from = node.Received();
                node.Type("BOARD\r");
                const size_t to = node.WaitFor("to continue.", from);
                node.Type("\r");
                if (to != std::string::npos && node.WaitFor("Select =>", to) != std::string::npos) kib = node.PrivateKiB();
            }
        }
        node.Type("5\r");
        node.Ended();
    }
    CloseLine(line);
    return kib;
}

// The medians of the figures the pty's and TCP's are set beside.
struct LineFigures {
    double searchMs = 0;
    double pauseMs = 0;
};

LineFigures RunTheDoor(const char* tarvell, bool tcp) {
    const char* name = tcp ? "tcp" : "pty";
    auto make = tcp ? MakeTcp : MakePty;
    Line line = make(), echoLine = make();
    DoorRun door(tarvell, line);
    LineFigures figures;
    if (door.WaitFor("Select =>") == std::string::npos) {
        std::printf("%s door: no menu\n", name);
        return figures;
    }
    // The search several times over, against cat as often: the medians.
    std::vector<double> searches, cats, processor;
    size_t to = 0;
    door.Reserve(4 << 20);
    for (int round = 0; round < SearchRounds; ++round) {
        door.Forget();
        door.Type("1\r");
        if (door.WaitFor("=>", door.Received()) == std::string::npos) return figures;
        const size_t from = door.Received();
        const double before = Total(door.ThreadSeconds());
        const auto start = Clock::now();
        door.Type("BOARD\r");
        to = door.WaitFor(PausePrompt, from);
        const auto end = Clock::now();
        if (to == std::string::npos) return figures;
        processor.push_back(Total(door.ThreadSeconds()) - before);
        searches.push_back(Seconds(end - start));
        const std::string stream = door.Bytes(from, to);
        const std::string file = WriteTempFile(stream);
        Line catLine = make();
        cats.push_back(CatStreamSeconds(catLine, file.c_str(), stream.size()));
        CloseLine(catLine);
        unlink(file.c_str());
        door.Type("\r");
        if (door.WaitFor("Select =>", to) == std::string::npos) return figures;
    }
    figures.searchMs = 1e3 * Median(searches);
    Report((std::string(name) + " tarvell search").c_str(), figures.searchMs, 1e3 * Median(cats), "ms", 1.5);
    // On a shared machine the fastest round of each shows its own cost best.
    Report((std::string(name) + " tarvell search, fastest").c_str(),
           1e3 * *std::min_element(searches.begin(), searches.end()), 1e3 * *std::min_element(cats.begin(), cats.end()),
           "ms", 1.5);
    std::printf("%-28s door %10.3f ms of processor time in the search, all threads\n",
                (std::string(name) + " tarvell processor").c_str(), 1e3 * Median(processor));
    const std::vector<double> pauses = PagePauses(door);
    if (pauses.empty()) {
        std::printf("%s door: the pages stopped\n", name);
        return figures;
    }
    figures.pauseMs = Median(pauses);
    std::printf("%-28s door %10.3f ms median, %.3f ms p99, Enter to the next page (%zu pages)\n",
                (std::string(name) + " tarvell page pause").c_str(), figures.pauseMs, Percentile(pauses, 0.99),
                pauses.size());

    // Each key to the door is followed by one to cat, so that both meet the
    // machine in the same state.
    std::vector<double> times, catTimes;
    const pid_t cat = StartEchoingCat(echoLine);
    for (size_t round = 0; round < DoorEchoKeys; ++round) {
        size_t from = door.Received();
        const auto typed = Clock::now();
        door.Type("7");
        if (door.WaitFor("7", from) == std::string::npos) break;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - typed).count());
        from = door.Received();
        door.Type("\b");
        if (door.WaitFor("\b \b", from) == std::string::npos) break;
        catTimes.push_back(KeyToEchoMicros(echoLine.caller));
    }
    StopCat(cat);
    if (times.size() < DoorEchoKeys) return figures;
    Report((std::string(name) + " tarvell key to echo").c_str(), Median(times), Median(catTimes), "us", 1.1);
    Report((std::string(name) + " tarvell key to echo, p99").c_str(), Percentile(times, 0.99),
           Percentile(catTimes, 0.99), "us", 1.1);
    // Asleep at the menu, with the caller's line open.
    const double idleBefore = Total(door.ThreadSeconds());
    const long wakeUpsBefore = door.WakeUps();
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
    const double idleSeconds = Seconds(Clock::now() - idleStart);
    const double idleShare = (Total(door.ThreadSeconds()) - idleBefore) / idleSeconds;
    std::printf("%-28s door %10.4f %% of one core at the menu (target at most 0.02)\n",
                (std::string(name) + " tarvell idle").c_str(), 100 * idleShare);
    std::printf("%-28s door %10.2f wake-ups a second at the menu (target at most 1)\n",
                (std::string(name) + " tarvell idle").c_str(), (door.WakeUps() - wakeUpsBefore) / idleSeconds);
    const long peak = door.PeakKiB();
    std::printf("%-28s door %10ld KiB private memory of one more node through a search (target at most 208)\n",
                (std::string(name) + " tarvell").c_str(), OneMoreNodeKiB(tarvell, make));
    door.Type("5\r");
    std::printf("%-28s door %10.2f MiB peak memory through the session (target at most 2)%s\n", (std::string(name) + " tarvell").c_str(),
                peak / 1024.0, door.Ended() ? "" : "; the door did not end with code 0");
    for (Line* each : {&line, &echoLine}) CloseLine(*each);
    return figures;
}

// A program started as the bench starts the door: forked, in the door's
// directory, with the same descriptors. Returns when it ended.
double TrueSeconds(const std::string& directory) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execl("/bin/true", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(child, nullptr, 0);
    return Seconds(Clock::now() - start);
}

// The median start-up in milliseconds (negative when the door showed no
// menu), and whether the door spoke UTF-8 to the caller every time.
struct StartFigures {
    double ms = -1;
    bool utf8 = false;
};

// From the door's start to its first menu on the caller's screen, against
// starting /bin/true the same way: the medians of several starts.
StartFigures ReportStartUp(const char* tarvell, bool tcp, Answers answers, int rounds = StartRounds) {
    const char* name = !tcp                                ? "pty start-up"
                       : answers == Answers::TelnetAndProbe ? "tcp start-up, both"
                       : answers == Answers::TelnetOnly     ? "tcp start-up, telnet"
                                                            : "tcp start-up, silent";
    auto make = tcp ? MakeTcp : MakePty;
    std::vector<double> doors, trues;
    bool utf8 = true;
    for (int round = 0; round < rounds; ++round) {
        Line line = make();
        {
            DoorRun door(tarvell, line, answers);
            if (door.WaitFor("Select =>") == std::string::npos) {
                std::printf("%s: no menu\n", name);
                return {};
            }
            doors.push_back(Seconds(Clock::now() - door.Started()));
            utf8 = utf8 && door.SpeaksUtf8();
            door.Type("5\r");
            door.Ended();
        }
        CloseLine(line);
        trues.push_back(TrueSeconds("/tmp"));
    }
    std::printf("%-28s door %10.3f ms   true %9.3f ms   ratio %5.2f (target 1.2)%s\n",
                name, 1e3 * Median(doors), 1e3 * Median(trues),
                Median(doors) / Median(trues), utf8 ? ", UTF-8 recognised" : "");
    return {1e3 * Median(doors), utf8};
}

// The figures: a TCP caller's against a pty caller's, from this run.
void ReportTcpBesidePty(const LineFigures& pty, const LineFigures& tcp, const StartFigures& ptyStart,
                        const StartFigures& both, const StartFigures& telnet, const StartFigures& silent) {
    std::printf("page pause, median            tcp %9.3f ms   pty %9.3f ms   difference %7.3f ms (target at most 1)\n",
                tcp.pauseMs, pty.pauseMs, tcp.pauseMs - pty.pauseMs);
    std::printf("10,000-row search result      tcp %9.3f ms   pty %9.3f ms   ratio %5.2f (target at most 1.5)\n",
                tcp.searchMs, pty.searchMs, tcp.searchMs / pty.searchMs);
    std::printf("start-up, telnet answered     tcp %9.3f ms   pty %9.3f ms   (target at most 50 ms)\n", telnet.ms,
                ptyStart.ms);
    std::printf("start-up, both answered       tcp %9.3f ms   pty %9.3f ms   UTF-8 %s\n", both.ms, ptyStart.ms,
                both.utf8 ? "recognised" : "NOT recognised");
    std::printf("start-up, silent              tcp %9.3f ms   (at most the fixed 500 ms and start-up)\n", silent.ms);
}

}  // namespace

int main(int argc, char** argv) {
    StartRemoteSession();
    std::string stream;
    const std::vector<Piece> pieces = SearchResult(stream);
    const std::string file = WriteTempFile(stream);
    std::printf("search result: %d rows, %zu bytes\n", Rows, stream.size());

    for (const bool tcp : {false, true}) {
        const char* name = tcp ? "tcp" : "pty";
        auto make = tcp ? MakeTcp : MakePty;
        Line a = make(), b = make(), c = make(), d = make(), e = make(), f = make();
        double bytesPerWrite = 0;
        const double cat = CatStreamSeconds(a, file.c_str(), stream.size());
        const double door = DoorStreamSeconds(b, pieces, stream.size(), bytesPerWrite);
        ReportForComparison((std::string(name) + " driver search result").c_str(), 1e3 * door, 1e3 * cat);
        std::printf("%-28s door %10.0f bytes per write() call\n", (std::string(name) + " driver batching").c_str(),
                    bytesPerWrite);
        std::string kitStream;
        const double kit = KitStreamSeconds(e, kitStream, bytesPerWrite);
        const std::string kitFile = WriteTempFile(kitStream);
        const double kitCat = CatStreamSeconds(f, kitFile.c_str(), kitStream.size());
        unlink(kitFile.c_str());
        ReportForComparison((std::string(name) + " PrintText result").c_str(), 1e3 * kit, 1e3 * kitCat);
        std::printf("%-28s door %10.0f bytes per write() call (%zu bytes)\n",
                    (std::string(name) + " PrintText batching").c_str(), bytesPerWrite, kitStream.size());
        const double catEcho = CatEchoMicros(c);
        const double doorEcho = DoorEchoMicros(d);
        Report((std::string(name) + " key to echo").c_str(), doorEcho, catEcho, "us", 1.2);
        if (tcp) {
            Line g = make(), h = make();
            double telnetCat = 0;
            const double telnetEcho = DoorEchoMicros(g, true, &h, &telnetCat);
            Report("tcp telnet key to echo", telnetEcho, telnetCat, "us", 1.1);
            for (Line* line : {&g, &h}) CloseLine(*line);
        }
        for (Line* line : {&a, &b, &c, &d, &e, &f}) CloseLine(*line);
    }
    if (argc > 1) {
        char tarvell[PATH_MAX];
        if (!realpath(argv[1], tarvell)) {
            std::printf("no program %s\n", argv[1]);
            return 1;
        }
        const LineFigures pty = RunTheDoor(tarvell, false);
        const LineFigures tcp = RunTheDoor(tarvell, true);
        const StartFigures ptyStart = ReportStartUp(tarvell, false, Answers::Nothing);
        const StartFigures both = ReportStartUp(tarvell, true, Answers::TelnetAndProbe);
        const StartFigures telnet = ReportStartUp(tarvell, true, Answers::TelnetOnly);
        const StartFigures silent = ReportStartUp(tarvell, true, Answers::Nothing, SilentStartRounds);
        std::printf("== a caller on TCP beside one on a pseudo-terminal\n");
        ReportTcpBesidePty(pty, tcp, ptyStart, both, telnet, silent);
    } else {
        std::printf("give the path of tarvell to run the door itself as well\n");
    }
    unlink(file.c_str());
    return 0;
}
