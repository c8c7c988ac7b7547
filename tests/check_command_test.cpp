// tarvell --check against boards the test plays itself on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "listfile/listing_addresses.h"
#include "listfile/listing_file.h"

namespace {

using namespace std::string_literals;

// The command bytes of the telnet protocol, each as a std::string so that + can join them with
// option bytes into one message.
const std::string Iac = "\xff", Do = "\xfd", Dont = "\xfe", Will = "\xfb", Wont = "\xfc";

// Makes a single send call and counts a short write as failure. MSG_NOSIGNAL turns a write to a
// peer that has hung up into an error; without it SIGPIPE would end the whole test program.
bool SendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads what comes within seconds, until want bytes came or the peer closed.
std::string ReadFor(int fd, double seconds, std::size_t want = SIZE_MAX) {
    std::string got;
    char buffer[256];
    while (got.size() < want) {
        pollfd waiting{fd, POLLIN, 0};
        // The time limit applies to each wait, not to the whole read, so every chunk that arrives
        // starts it again. A timeout is no error here: the caller gets what came so far, possibly
        // an empty string.
        if (poll(&waiting, 1, static_cast<int>(seconds * 1000)) <= 0) break;
        // One recv may bring more than want still lacks, so the result can be longer than want. A
        // test that compares it whole therefore also notices surplus bytes that came along.
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A board on 127.0.0.1: takes the check's connections and plays speak on
// each, then keeps what the check sent until it hung up.
class FakeBoard {
public:
    // The socket listens before the constructor returns, so a check may connect at once; the
    // kernel queues the connection until the thread accepts it.
    explicit FakeBoard(std::function<void(int fd)> speak) : speak_(std::move(speak)) {
        // Close-on-exec keeps the listener out of the programs that Check starts from this
        // process.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is still 0, so bind lets the kernel choose a free one and
        // getsockname reads it back. Boards can thus run side by side without fixed ports.
        // ADD_FAILURE is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listener";
        port_ = ntohs(address.sin_port);
        // Started last, because Serve uses the listener from its first step.
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeBoard() {
        // The order matters: the thread must see the flag and end before the listener is closed,
        // or it would poll a descriptor that is gone or already reused. The join can wait for a
        // connection still being served.
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // After the check: how many connections came and what the check sent on them.
    int Connections() const { return connections_; }
    const std::string& Received() const { return received_; }

private:
    // Serves one connection at a time, on the board's own thread, so speak_ also runs there and
    // what it captures must outlive the board.
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The short wait makes the loop look at stop_ about ten times a second even when
            // nobody connects.
            if (poll(&waiting, 1, 100) <= 0) continue;
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            speak_(fd);
            // Keeps the connection open after speak_ until the check hangs up or sends nothing for
            // 15 seconds. For the silent board this is essential: closing early would look like a
            // board that hangs up, not one that times out.
            received_ += ReadFor(fd, 15);
            close(fd);
        }
    }

    std::function<void(int)> speak_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Atomic because the board's thread counts while the test's thread reads.
    std::atomic<int> connections_{0};
    std::string received_;
};

// A port on 127.0.0.1 where nothing listens.
std::string ClosedPortAddress() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 reserves a port the kernel knows to be free. The socket never listens and
    // is closed again, so a connection to that port is refused as long as no other program takes
    // it in the meantime.
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The result of one run; exitCode stays -1 when the command could not be started or did not exit
// normally.
struct CheckRun {
    int exitCode = -1;
    std::vector<std::string> lines;  // standard output
};

// Gives each test a temporary directory with its own list. Add fills the list in this process,
// Check runs the real program on it as a child process, and Stored and Log read back what that run
// left in the directory.
class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable string
        // and holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "check-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(list_.Open(Path(ListingFileName)).Ok());
    }
    void TearDown() override {
        list_.Close();
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // An empty name gives the directory itself with a trailing slash, which is how the tests hand
    // the whole directory to the check.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The order of the calls sets the entry numbers: the first entry is 1 in the printed lines and
    // index 0 in Stored.
    void Add(const std::string& name, const std::string& address) {
        ListingRecord record;
        record.Set(ListingRecord::BbsName, name);
        int32_t number = 0;
        ASSERT_TRUE(list_.Append(record, number, address).Ok());
    }
    // Runs the command line after "tarvell --check", through prefix (a command to run it under).
    CheckRun Check(const std::string& arguments, const std::string& prefix = "") {
        // The shell runs this line, so arguments may carry redirections such as 2>/dev/null, and
        // prefix must end with a space.
        const std::string command = prefix + TARVELL_BINARY + " --check " + arguments + " </dev/null";
        CheckRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[512];
        // Reads to the end of the output before pclose collects the status. A line of more than
        // 511 characters would arrive as several entries.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line = buffer;
            if (line.ends_with('\n')) line.pop_back();
            run.lines.push_back(line);
        }
        const int status = pclose(pipe);
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        return run;
    }
    // The stored check of each entry, in list order.
    std::vector<StoredAddress> Stored() {
        std::vector<ListingRecord> records;
        std::vector<StoredAddress> stored;
        // Reads at most the first 100 entries; a test with a longer list would need a wider range.
        EXPECT_TRUE(list_.ReadRange(1, 100, records).Ok());
        EXPECT_TRUE(ReadListAddresses(Path(ListingFileName), records, stored).Ok());
        return stored;
    }
    // Compares whole lines, so extra text before or after the expected words fails the test.
    static bool HasLine(const CheckRun& run, const std::string& line) {
        return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
    }
    std::string Log() const {
        std::ifstream in(Path("tarvell.log"));
        // A missing log gives an empty string, which then fails the search in the test.
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path dir_;
    ListingFile list_;
};

// Seven entries cover an answer in three forms, a timeout, a hang-up, a refused connection and a
// missing address. The last is neither printed nor counted, so seven output lines are six boards
// and the total.
TEST_F(CheckCommandTest, EachBoardGetsItsResultAndTheCheckSendsOnlyRefusals) {
    // The greeting starts with escape sequences and a blank line and has a bell inside. The
    // expected banner is its first line with text, without those bytes, and the login prompt after
    // it is left out.
    FakeBoard banner([](int fd) { SendAll(fd, "\x1b[2J\x1b[1;33m\r\n  Welcome to\x07 Night Harbor BBS \x1b[0m\r\nlogin: "); });
    std::string refusals;
    FakeBoard negotiating([&](int fd) {
        // Asks for options 1 and 31, offers option 3 and adds a subnegotiation for option 24,
        // which needs no refusal.
        SendAll(fd, Iac + Do + "\x01" + Iac + Will + "\x03" + Iac + Do + "\x1f" + Iac + "\xfa\x18\x01" + Iac + "\xf0");
        // Waits for three refusals of three bytes each before going on, so the repeated request
        // below comes after option 1 has already been refused.
        refusals = ReadFor(fd, 10, 9);
        SendAll(fd, Iac + Do + "\x01" + "Harbour Light " + std::string(70, '=') + "\r\n");
    });
    FakeBoard ssh([](int fd) { SendAll(fd, "SSH-2.0-FakeSsh_1.0\r\n"); });
    FakeBoard silent([](int) {});
    // Ends the connection without a byte; Serve still owns the descriptor and closes it.
    FakeBoard hangsUp([](int fd) { shutdown(fd, SHUT_RDWR); });
    Add("Night Harbor", banner.Address());
    Add("Harbour Light", negotiating.Address());
    Add("Secure Shell", "ssh://" + ssh.Address());
    Add("Silent Board", silent.Address());
    Add("Hangs Up", hangsUp.Address());
    const std::string closed = ClosedPortAddress();
    Add("Closed Port", closed);
    Add("No Address", "");

    const CheckRun run = Check(Path("") + " --private");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(HasLine(run, "1 Night Harbor, " + banner.Address() + ": answered \"Welcome to Night Harbor BBS\"")) << ::testing::PrintToString(run.lines);
    // The banner is cut at 60 characters: "Harbour Light " takes 14, which leaves 46 of the 70
    // equals signs.
    EXPECT_TRUE(HasLine(run, "2 Harbour Light, " + negotiating.Address() + ": answered \"Harbour Light " +
                                 std::string(46, '=') + "\""));
    EXPECT_TRUE(HasLine(run, "3 Secure Shell, ssh://" + ssh.Address() + ": answered \"SSH-2.0-FakeSsh_1.0\"")) << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(HasLine(run, "4 Silent Board, " + silent.Address() + ": timed out (127.0.0.1)")) << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(HasLine(run, "5 Hangs Up, " + hangsUp.Address() + ": closed (127.0.0.1)")) << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(HasLine(run, "6 Closed Port, " + closed + ": refused (127.0.0.1: Connection refused)")) << ::testing::PrintToString(run.lines);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "6 boards checked: 3 answered, 3 did not answer, 0 not contacted");
    EXPECT_EQ(run.lines.size(), 7u);

    // Each option refused once, the repeated request not again; nothing else sent.
    EXPECT_EQ(refusals, Iac + Wont + "\x01" + Iac + Dont + "\x03" + Iac + Wont + "\x1f");
    // Received holds what came after the board had finished speaking. The nine bytes of refusals
    // were read before that, so anything here would be a second answer to option 1 or a reply to
    // the subnegotiation.
    EXPECT_EQ(negotiating.Received(), "");
    EXPECT_EQ(banner.Received(), "");
    EXPECT_EQ(ssh.Received(), "");

    const std::vector<StoredAddress> stored = Stored();
    ASSERT_EQ(stored.size(), 7u);
    const int64_t now = time(nullptr);
    for (int i : {0, 1, 2}) {
        // The minute of tolerance covers the time the whole run took, since now is read after it.
        EXPECT_NEAR(static_cast<double>(stored[i].check.lastAnswer), static_cast<double>(now), 60) << i;
        EXPECT_EQ(stored[i].check.lastAttempt, stored[i].check.lastAnswer) << i;
        EXPECT_EQ(stored[i].check.failure, "") << i;
    }
    EXPECT_EQ(stored[0].check.banner, "Welcome to Night Harbor BBS");
    EXPECT_EQ(stored[2].check.banner, "SSH-2.0-FakeSsh_1.0");
    const char* failures[] = {CheckFailure::TimedOut, CheckFailure::Closed, CheckFailure::Refused};
    for (int i : {3, 4, 5}) {
        EXPECT_EQ(stored[i].check.failure, failures[i - 3]) << i;
        EXPECT_EQ(stored[i].check.lastAnswer, 0) << i;
        EXPECT_NE(stored[i].check.lastAttempt, 0) << i;
        // On a first failure the failing period begins with that very attempt.
        EXPECT_EQ(stored[i].check.failingSince, stored[i].check.lastAttempt) << i;
    }
    EXPECT_EQ(stored[6].address, "");
    EXPECT_NE(Log().find("check of " + Path(ListingFileName) +
                         ": 6 boards checked: 3 answered, 3 did not answer, 0 not contacted\n"),
              std::string::npos)
        << Log();
}

TEST_F(CheckCommandTest, LocalNetworkAddressesAreNotContactedWithoutPrivate) {
    FakeBoard board([](int fd) { SendAll(fd, "Hello\r\n"); });
    Add("Home Board", board.Address());
    // The check prints this address as [::1], without the port, because 23 is the usual telnet
    // port.
    Add("Loopback Six", "[::1]:23");
    const CheckRun run = Check(Path(""));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(HasLine(run, "1 Home Board, " + board.Address() +
                                 ": not contacted (127.0.0.1 is in a local network (--private allows it))"));
    EXPECT_TRUE(HasLine(run, "2 Loopback Six, [::1]: not contacted (::1 is in a local network (--private allows it))")) << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(HasLine(run, "2 boards checked: 0 answered, 0 did not answer, 2 not contacted")) << ::testing::PrintToString(run.lines);
    // The board does listen, so zero connections show that the address was ruled out before any
    // attempt to connect.
    EXPECT_EQ(board.Connections(), 0);
    EXPECT_EQ(Stored()[0].check.failure, CheckFailure::NotContacted);
    EXPECT_EQ(Stored()[0].check.lastAttempt, 0);  // not an attempt: the listing tells nothing of it
}

TEST_F(CheckCommandTest, ANameThatDoesNotResolveIsNoSuchHost) {
    // In a network namespace of its own, with only a loopback that is down,
    // no query of the system's resolver can leave the machine.
    if (system("unshare --net true 2>/dev/null") != 0 && system("unshare --map-root-user --net true 2>/dev/null") != 0)
        GTEST_SKIP() << "no network namespace can be made here: the resolver would ask outside this machine";
    // Plain unshare needs privileges; where it fails, mapping the user to root in a new user
    // namespace makes it possible.
    const std::string prefix = system("unshare --net true 2>/dev/null") == 0 ? "unshare --net " : "unshare --map-root-user --net ";
    Add("Gone Board", "gone-board.invalid");
    const CheckRun run = Check(Path("") + " --private", prefix);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    // The text in the brackets comes from the resolver and may differ between systems, so the test
    // stops before it.
    EXPECT_TRUE(run.lines[0].starts_with("1 Gone Board, gone-board.invalid: no such host (")) << run.lines[0];
    EXPECT_EQ(Stored()[0].check.failure, CheckFailure::NoSuchHost);
}

// Tries an unknown option, a second path and a path that does not exist. An empty list, in
// contrast, is a valid one and ends with 0.
TEST_F(CheckCommandTest, WrongArgumentsOrAnUnreadableListEndWithOne) {
    EXPECT_EQ(Check(Path("") + " --bogus 2>/dev/null").exitCode, 1);
    EXPECT_EQ(Check(Path("") + " " + Path("") + " 2>/dev/null").exitCode, 1);
    EXPECT_EQ(Check(Path("missing") + " 2>/dev/null").exitCode, 1);
    const CheckRun empty = Check(Path(""));
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.lines, std::vector<std::string>{"0 boards checked: 0 answered, 0 did not answer, 0 not contacted"});
}

}  // namespace
