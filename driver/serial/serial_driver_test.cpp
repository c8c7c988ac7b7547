#include "driver/serial/serial_driver.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <array>
#include <string>

#include "driver/local_terminal/local_terminal.h"
#include "driver/serial/loopback_call.h"
#include "driver/serial/serial_line.h"
#include "driver/serial/serial_ports.h"
#include "driver/serial/serial_service.h"
#include "driver/serial/serial_test_line.h"
#include "driver/system/wakeup.h"

namespace {

constexpr int16_t Port = 1;

class SerialDriver : public ::testing::Test {
protected:
    void TearDown() override { DriverShutdown(); }

    int16_t OpenOnPty(int16_t rateCode = 2400) {
        ComUseLine(pty.path);
        return ComOpen(Port, rateCode, 0, 1, 8);
    }

    int Carrier() {
        std::array<int16_t, 8> bits{};
        ComModemStatus(Port, bits);
        return bits[7];
    }

    TestPty pty;
};

TEST_F(SerialDriver, ArgumentErrorsInTheirOrder) {
    struct Case {
        int16_t port, rate, parity, stopBits, dataBits, result;
    };
    const Case cases[] = {
        {0, 2400, 0, 1, 8, -1},          {17, 2400, 0, 1, 8, -1},
        {Port, 28800, 5, 1, 8, -2}, {Port, 2400, 5, 3, 8, -3},
        {Port, 2400, 0, 3, 9, -4},       {Port, 2400, 0, 1, 9, -5},
        {Port, 2400, 0, 1, 4, -5},
    };
    const termios before = pty.Settings();
    ComUseLine(pty.path);
    for (const Case& c : cases)
        EXPECT_EQ(ComOpen(c.port, c.rate, c.parity, c.stopBits, c.dataBits), c.result)
            << c.port << " " << c.rate << " " << c.parity << " " << c.stopBits << " " << c.dataBits;
    EXPECT_TRUE(SameSettings(before, pty.Settings())) << "argument errors change nothing at the line";
}

TEST_F(SerialDriver, OperationsOnAPortNotOpen) {
    std::string text = "left";
    int16_t count = 5, sent = 5, pending = 5;
    std::array<int16_t, 8> bits{};
    EXPECT_EQ(ComWrite(Port, "x"), -7);
    EXPECT_EQ(ComRxCount(Port, count), -7);
    EXPECT_EQ(ComTxCounts(Port, sent, pending), -7);
    EXPECT_EQ(ComModemStatus(Port, bits), -7);
    EXPECT_EQ(ComClose(Port), -7);
    EXPECT_EQ(ComSuspend(Port), -7);
    EXPECT_EQ(ComRead(Port, 10, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ComSetDtr(Port, 1), -13);
    EXPECT_EQ(ComSetRts(Port, 0), -13);
    EXPECT_EQ(ComSetPortAddress(Port, 0x2E8, 16), -14);
    EXPECT_EQ(ComSetPortAddress(Port, 0x2E8, 5), 0);
    EXPECT_EQ(PortTable[Port - 1].baseAddress, 0x2E8);
    EXPECT_EQ(PortTable[Port - 1].line, 5);
}

TEST_F(SerialDriver, AMissingOrUnusableLineCannotBeOpened) {
    const int writeOnly = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int pathOnly = open("/dev/null", O_PATH | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    ASSERT_GE(pathOnly, 0);
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/no-such-line", "/dev/no-such-line: No such file or directory"},
        {"FD:999", "FD:999: Bad file descriptor"},
        {"FD:" + std::to_string(writeOnly), "FD:" + std::to_string(writeOnly) + ": Bad file descriptor"},
        {"FD:" + std::to_string(pathOnly), "FD:" + std::to_string(pathOnly) + ": Bad file descriptor"},
    };
    for (const auto& [line, description] : cases) {
        ComUseLine(line);
        EXPECT_EQ(ComOpen(Port, 2400, 0, 1, 8), -9) << line;
        ComUseLine(line);
        EXPECT_EQ(ComLineDescription(Port), description);
    }
    close(writeOnly);
    close(pathOnly);
}

// A line that can no longer be read is lost, and what failed is named; a
// line that hangs up has nothing to tell.
TEST_F(SerialDriver, ALineThatFailsIsLostAndNamed) {
    for (const bool fails : {true, false}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const std::string line = "FD:" + std::to_string(ends[1]);
        ComUseLine(line);
        ASSERT_EQ(ComOpen(Port, 2400, 0, 1, 8), 0);
        const int writeOnly = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fails) {
            ASSERT_GE(dup3(writeOnly, ends[1], O_CLOEXEC), 0);
        } else {
            close(ends[0]);
        }
        ComWrite(Port, "a");  // the thread looks at the line again
        EXPECT_TRUE(Eventually([this] { return Carrier() == 0; })) << fails;
        EXPECT_EQ(ComLineFailure(Port), fails ? line + ": Bad file descriptor" : "");
        ComClose(Port);
        for (const int fd : {writeOnly, ends[1], fails ? ends[0] : -1})
            if (fd >= 0) close(fd);
    }
}

// The rate table is a UART's: a pty opens at any rate and keeps its speed.
TEST_F(SerialDriver, RatesOutsideTheTableOpenALineWithoutAUart) {
    const termios before = pty.Settings();
    for (const int16_t rate : {int16_t{0}, int16_t{28800}, static_cast<int16_t>(33600), static_cast<int16_t>(0x9600)}) {
        ASSERT_EQ(OpenOnPty(rate), 0) << rate;
        const termios opened = pty.Settings();
        EXPECT_EQ(cfgetospeed(&opened), cfgetospeed(&before)) << rate;
        EXPECT_EQ(ComClose(Port), 0);
        EXPECT_TRUE(SameSettings(before, pty.Settings()));
    }
}

// A line with modem lines gets HUPCL back as found, with every other setting.
TEST_F(SerialDriver, EverySettingOfAModemLineComesBack) {
    termios found = pty.Settings();
    found.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &found), 0);
    const termios before = pty.Settings();
    LineState line;
    ASSERT_TRUE(OpenLine(pty.path, line));
    line.hasModemLines = true;  // as on a serial device
    ASSERT_TRUE(SetLineRaw(line, 2400, 0, 1, 8));
    EXPECT_EQ(pty.Settings().c_cflag & HUPCL, 0u);
    CloseLine(line);
    EXPECT_NE(pty.Settings().c_cflag & HUPCL, 0u);
    EXPECT_TRUE(SameSettings(before, pty.Settings()));
}

TEST_F(SerialDriver, TwoSlotsStayClaimed) {
    int16_t count = 0;
    ComUseLine(pty.path);
    EXPECT_EQ(ComSetCtsFlow(3, 1), 0);  // claims a slot
    ComUseLine(pty.path);
    EXPECT_EQ(ComRxCount(4, count), -7);  // claims the other
    ComUseLine(pty.path);
    EXPECT_EQ(ComRxCount(5, count), -26);
    ComUseLine(pty.path);
    ASSERT_EQ(ComOpen(3, 2400, 0, 1, 8), 0);
    ASSERT_EQ(ComClose(3), 0);
    ComUseLine(pty.path);
    EXPECT_EQ(ComRxCount(5, count), -26);  // closing freed nothing
}

TEST_F(SerialDriver, OpenSetsRawAndCloseGivesTheSettingsBack) {
    const termios before = pty.Settings();
    ASSERT_EQ(OpenOnPty(-576), 0);
    const termios raw = pty.Settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B57600));
    EXPECT_EQ(ComClose(Port), 0);
    EXPECT_TRUE(SameSettings(before, pty.Settings()));
    EXPECT_EQ(ComClose(Port), -7);
}

// A pty keeps 8 bits without parity whatever it is told, so the framing is
// checked on the settings the driver computes.
TEST(SerialFraming, FollowsTheArguments) {
    struct Case {
        int16_t rate, parity, stopBits, dataBits;
        tcflag_t framing;
        speed_t speed;
    };
    const Case cases[] = {
        {2400, 0, 1, 8, CS8, B2400},
        {-384, 2, 1, 7, CS7 | PARENB, B38400},
        {-1152, 1, 2, 5, CS5 | PARENB | PARODD | CSTOPB, B115200},
        {300, 3, 1, 6, CS6 | PARENB | PARODD | CMSPAR, B300},
        {-576, 4, 1, 8, CS8 | PARENB | CMSPAR, B57600},
    };
    termios found{};
    found.c_cflag = CS8 | HUPCL | CRTSCTS | CREAD;
    found.c_lflag = ICANON | ECHO | ISIG;
    for (const Case& c : cases) {
        const termios raw = RawSettings(found, c.rate, c.parity, c.stopBits, c.dataBits);
        EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.framing) << c.rate;
        EXPECT_EQ(raw.c_cflag & (HUPCL | CRTSCTS), 0u);
        EXPECT_NE(raw.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(cfgetospeed(&raw), c.speed);
        EXPECT_EQ(cfgetispeed(&raw), c.speed);
    }
}

TEST_F(SerialDriver, TransmitRingIsAllOrNothing) {
    ASSERT_EQ(OpenOnPty(), 0);
    ASSERT_EQ(ComSuspend(Port), 0);  // the thread leaves the ring alone
    EXPECT_EQ(ComWrite(Port, ""), 0);
    EXPECT_EQ(ComWrite(Port, std::string(RingSize - 10, 'a')), 0);
    EXPECT_EQ(ComWrite(Port, std::string(11, 'b')), -8);
    int16_t sent = 0, pending = 0;
    ComTxCounts(Port, sent, pending);
    EXPECT_EQ(pending, RingSize - 10);
    EXPECT_EQ(ComWrite(Port, std::string(10, 'c')), 0);
    ComTxCounts(Port, sent, pending);
    EXPECT_EQ(pending, RingSize);
    EXPECT_EQ(ComWrite(Port, "d"), -8);

    ASSERT_EQ(ComResume(Port), 0);
    const std::string got = pty.ReadFromLine(RingSize);
    EXPECT_EQ(got, std::string(RingSize - 10, 'a') + std::string(10, 'c'));
    ASSERT_TRUE(Eventually([] {
        int16_t s = 0, p = 0;
        ComTxCounts(Port, s, p);
        return p == 0;
    }));
}

TEST_F(SerialDriver, SentCountIsResetByEachReading) {
    ASSERT_EQ(OpenOnPty(), 0);
    ASSERT_EQ(ComWrite(Port, "hello"), 0);
    EXPECT_EQ(pty.ReadFromLine(5), "hello");
    int total = 0;
    ASSERT_TRUE(Eventually([&] {
        int16_t sent = 0, pending = 0;
        ComTxCounts(Port, sent, pending);
        total += sent;
        return total == 5;
    }));
    int16_t sent = 0, pending = 0;
    ComTxCounts(Port, sent, pending);
    EXPECT_EQ(sent, 0);
}

TEST_F(SerialDriver, SingleCharactersGoOutInBulk) {
    ASSERT_EQ(OpenOnPty(), 0);
    constexpr size_t Count = 20000;
    std::string expected;
    for (size_t i = 0; i < Count; ++i) expected += static_cast<char>('a' + i % 26);
    // The caller reads all along, so the line never stays full.
    std::string received;
    std::thread caller([&] { received = pty.ReadFromLine(Count); });
    for (const char c : expected)
        while (ComWrite(Port, std::string_view(&c, 1)) == -8) std::this_thread::yield();
    caller.join();
    EXPECT_EQ(received, expected);
    const int calls = PortBlocks[PortTable[Port - 1].slot].writeCalls.load();
    EXPECT_LT(calls, 20000 / 16) << "write calls for 20000 single characters";
}

// Output queued while the service thread is between building its poll set
// and going to sleep must still go out: each byte here is written the moment
// the previous one left the ring, when the thread is busiest deciding.
TEST_F(SerialDriver, OutputQueuedAsTheThreadGoesToSleepIsNotStranded) {
    ASSERT_EQ(OpenOnPty(), 0);
    auto ringEmpties = [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int16_t sent = 0, pending = 1;
        while (ComTxCounts(Port, sent, pending) == 0 && pending > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return pending == 0;
    };
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(ComWrite(Port, "x"), 0);
        ASSERT_TRUE(ringEmpties()) << "byte " << i << " stayed in the ring";
        if (i % 1000 == 999) pty.ReadFromLine(1000);
    }
}

TEST_F(SerialDriver, ReceivedBytesInOrderAndReadsOfAtMost1024) {
    ASSERT_EQ(OpenOnPty(), 0);
    std::string sent;
    for (int i = 0; i < 3000; ++i) sent += static_cast<char>('A' + i % 23);
    pty.SendToLine(sent);
    int16_t count = 0;
    ASSERT_TRUE(Eventually([&] {
        ComRxCount(Port, count);
        return count == 3000;
    }));
    std::string text = "left", got;
    for (const int16_t nothing : {0, -5}) {
        EXPECT_EQ(ComRead(Port, nothing, text), 0);
        EXPECT_EQ(text, "") << nothing;
    }
    ASSERT_EQ(ComRead(Port, 2000, text), 0);
    EXPECT_EQ(text.size(), 1024u);
    got += text;
    ComRead(Port, 1, text);
    EXPECT_EQ(text.size(), 1u);
    got += text;
    while (ComRead(Port, 1024, text) == 0 && !text.empty()) got += text;
    EXPECT_EQ(got, sent);
}

// Flow control, not loss: a full ring leaves the rest on the line until the
// door has taken some, and every byte comes in its order.
TEST_F(SerialDriver, AFullReceiveRingLeavesTheRestOnTheLine) {
    ASSERT_EQ(OpenOnPty(), 0);
    std::string sent;
    for (int i = 0; i < RingSize + 500; ++i) sent += static_cast<char>('a' + i % 26);
    sent += 'Z';
    pty.SendToLine(sent);
    const auto ringFullRestWaiting = [&] {
        int16_t count = 0;
        int queuedAtLine = -1;
        ComRxCount(Port, count);
        return count == RingSize && ioctl(pty.slave, TIOCINQ, &queuedAtLine) == 0 && queuedAtLine == 501;
    };
    // The pty hands bytes on a moment after they were written: the state must last.
    for (int settled = 0; settled < 5; ++settled) {
        ASSERT_TRUE(Eventually(ringFullRestWaiting));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string got, text;
    ASSERT_TRUE(Eventually([&] {
        while (ComRead(Port, 1024, text) == 0 && !text.empty()) got += text;
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
}

TEST_F(SerialDriver, CarrierGoesWhenThePtyCloses) {
    ASSERT_EQ(OpenOnPty(), 0);
    EXPECT_EQ(Carrier(), 1);
    std::array<int16_t, 8> bits{};
    ComModemStatus(Port, bits);
    EXPECT_EQ(bits[4], 1);  // CTS
    EXPECT_EQ(bits[5], 1);  // DSR
    DrainWakeup();
    pty.HangUp();
    ASSERT_TRUE(Eventually([&] { return Carrier() == 0; }));
    pollfd wake{WakeupFd(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 1) << "a waiting foreground is woken";
    EXPECT_EQ(ComWrite(Port, "after"), 0);  // a dead line never blocks nor crashes
}

TEST_F(SerialDriver, CarrierGoesWhenTheSocketCloses) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int flagsBefore = fcntl(pair[0], F_GETFL);
    ComUseLine("fd:" + std::to_string(pair[0]));
    ASSERT_EQ(ComOpen(Port, 2400, 0, 1, 8), 0);
    EXPECT_NE(fcntl(pair[0], F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(ComWrite(Port, "hi"), 0);
    char got[2] = {};
    ASSERT_EQ(read(pair[1], got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "hi");
    EXPECT_EQ(Carrier(), 1);
    close(pair[1]);
    ASSERT_TRUE(Eventually([&] { return Carrier() == 0; }));
    ASSERT_EQ(ComClose(Port), 0);
    EXPECT_EQ(fcntl(pair[0], F_GETFL), flagsBefore);
    EXPECT_NE(fcntl(pair[0], F_GETFD), -1) << "an inherited descriptor stays open";
    close(pair[0]);
}

// A short text is written by the thread, a long one by the foreground itself.
TEST_F(SerialDriver, WritingToABrokenSocketIsALostCarrier) {
    for (const size_t size : {size_t{17}, size_t{ForegroundWriteBytes}}) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ComUseLine("FD:" + std::to_string(pair[0]));
        ASSERT_EQ(ComOpen(Port, 2400, 0, 1, 8), 0);
        shutdown(pair[1], SHUT_RD);
        ASSERT_EQ(ComWrite(Port, std::string(size, 'n')), 0);
        EXPECT_TRUE(Eventually([&] { return Carrier() == 0; })) << size << " bytes";
        close(pair[1]);
        ComClose(Port);
        close(pair[0]);
    }
}

TEST_F(SerialDriver, SuspendedLineIsLeftAlone) {
    ASSERT_EQ(OpenOnPty(), 0);
    ASSERT_EQ(ComSuspend(Port), 0);
    pty.SendToLine("key");
    ASSERT_EQ(ComWrite(Port, "out"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int16_t count = 0;
    ComRxCount(Port, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pty.ReadFromLine(0), "");
    ASSERT_EQ(ComResume(Port), 0);
    EXPECT_EQ(pty.ReadFromLine(3), "out");
    ASSERT_TRUE(Eventually([&] {
        ComRxCount(Port, count);
        return count == 3;
    }));
}

// The program-end restorer, in a child that ends without closing the port.
TEST_F(SerialDriver, ProgramEndGivesTheSettingsBack) {
    const termios before = pty.Settings();
    for (const bool bySignal : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ComUseLine(pty.path);
            if (ComOpen(Port, 9600, 0, 1, 8) != 0) _exit(3);
            if (SameSettings(before, pty.Settings())) _exit(4);
            if (bySignal) raise(SIGINT);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (bySignal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_TRUE(SameSettings(before, pty.Settings())) << (bySignal ? "signal" : "exit");
    }
}

// Standard input and output on one terminal: both are saved before either
// changes, so giving them back restores the terminal as found.
TEST_F(SerialDriver, StdioTerminalIsSetRawAndGivenBack) {
    const termios before = pty.Settings();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pty.slave, 0);
        dup2(pty.slave, 1);
        ComUseLine("STDIO");
        if (ComOpen(Port, 9600, 0, 1, 8) != 0) _exit(3);
        if ((pty.Settings().c_lflag & ICANON) != 0) _exit(4);
        if (ComClose(Port) != 0 || !SameSettings(before, pty.Settings())) _exit(5);
        ComUseLine("stdio");
        if (ComOpen(Port, 9600, 0, 1, 8) != 0) _exit(6);
        std::exit(0);  // the program-end restorer gives it back
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    EXPECT_TRUE(SameSettings(before, pty.Settings()));
}

int NoDelay(int fd) {
    int on = -1;
    socklen_t size = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 ? on : -1;
}

// Nagle's algorithm is off while the door holds a TCP line, as an inherited
// descriptor or on standard input and output, and back as found after;
// any other line is left alone and opens without a word.
TEST_F(SerialDriver, ATcpLineSendsAtOnceWhileTheDoorHasIt) {
    for (const bool stdio : {false, true}) {
        SCOPED_TRACE(stdio ? "STDIO" : "FD:n");
        int door = -1, caller = -1;
        ASSERT_TRUE(LoopbackCall(door, caller));
        ASSERT_EQ(NoDelay(door), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (stdio && (dup2(door, 0) < 0 || dup2(door, 1) < 0)) _exit(2);
            ComUseLine(stdio ? "STDIO" : "FD:" + std::to_string(door));
            if (ComOpen(Port, 2400, 0, 1, 8) != 0) _exit(3);
            if (NoDelay(door) != 1 || !ComLineWarning(Port).empty()) _exit(4);
            if (ComClose(Port) != 0 || NoDelay(door) != 0) _exit(5);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
        close(door);
        close(caller);
    }
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ComUseLine("FD:" + std::to_string(pair[0]));
    ASSERT_EQ(ComOpen(Port, 2400, 0, 1, 8), 0);
    EXPECT_EQ(ComLineWarning(Port), "");
    ComClose(Port);
    ASSERT_EQ(OpenOnPty(), 0);
    EXPECT_EQ(ComLineWarning(Port), "");
    for (const int fd : pair) close(fd);
}

TEST_F(SerialDriver, CtsFlowSetBeforeTheOpenHolds) {
    ComUseLine(pty.path);
    ASSERT_EQ(ComSetCtsFlow(Port, 1), 0);
    ASSERT_EQ(OpenOnPty(), 0);
    EXPECT_TRUE(PortBlocks[PortTable[Port - 1].slot].ctsFlow.load());
    // A line without modem lines reports CTS, so output still flows.
    ASSERT_EQ(ComWrite(Port, "flows"), 0);
    EXPECT_EQ(pty.ReadFromLine(5), "flows");
}


// The foreground's wait for a key reads the line itself; the thread must
// still notice a hang-up then, and take the line's bytes again afterwards.
class ForegroundWatch : public SerialDriver, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LocalTerminalDisable();
        if (GetParam()) {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            caller = pair[1];
            ComUseLine("FD:" + std::to_string(pair[0]));
            ASSERT_EQ(ComOpen(Port, 2400, 0, 1, 8), 0);
        } else {
            caller = pty.master;
            ASSERT_EQ(OpenOnPty(), 0);
        }
        DrainWakeup();
    }
    void TearDown() override {
        SerialDriver::TearDown();
        for (const int fd : pair)
            if (fd >= 0) close(fd);
    }
    void Type(const char* keys) const { ASSERT_EQ(write(caller, keys, strlen(keys)), ssize_t(strlen(keys))); }
    void HangUp() {
        if (!GetParam()) {
            pty.HangUp();
            return;
        }
        close(pair[1]);
        pair[1] = -1;
    }
    std::string Received() {
        std::string text;
        ComRead(Port, 100, text);
        return text;
    }
    // What the caller got until `want` bytes came or the line was quiet for quietMilliseconds.
    std::string ReadFromCaller(size_t want, int quietMilliseconds = 2000) const {
        std::string got;
        char buffer[4096];
        pollfd in{caller, POLLIN, 0};
        while (got.size() < want && poll(&in, 1, quietMilliseconds) > 0) {
            const ssize_t n = read(caller, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // Rows of output as the door streams them, each queued when it fits.
    static std::string StreamRows(int rows) {
        std::string all;
        for (int row = 0; row < rows; ++row) {
            char text[128];
            std::snprintf(text, sizeof text, "%-118d\r\n", row);
            while (ComWrite(Port, text) == -8) ComWaitForRoom(Port, static_cast<int>(std::strlen(text)), 20);
            all += text;
        }
        return all;
    }
    // The wait's length in seconds, with at most maxSeconds asked for.
    static double Wait(double maxSeconds) {
        const auto start = std::chrono::steady_clock::now();
        WaitForActivity(maxSeconds);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int pair[2] = {-1, -1};
    int caller = -1;
};

TEST_P(ForegroundWatch, AKeyEndsTheWaitAndIsInTheRing) {
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Type("k");
    });
    const double waited = Wait(5);
    typist.join();
    EXPECT_LT(waited, 2.5);
    EXPECT_TRUE(Eventually([&] {
        int16_t count = 0;
        ComRxCount(Port, count);
        return count == 1;
    }));
    EXPECT_EQ(Received(), "k");
    // Busy again: from the door's output after the echo on, the thread takes
    // what comes.
    ASSERT_EQ(ComWrite(Port, "k"), 0);
    ASSERT_EQ(ComWrite(Port, " ok"), 0);
    Type("xyz");
    EXPECT_TRUE(Eventually([&] {
        int16_t count = 0;
        ComRxCount(Port, count);
        return count == 3;
    }));
    EXPECT_EQ(Received(), "xyz");
}

TEST_P(ForegroundWatch, OutputStillGatheringGoesOutWhenTheWaitBegins) {
    // A long text goes out at once, and what follows it gathers.
    const std::string sent = std::string(ForegroundWriteBytes, 'x') + "prompt";
    ASSERT_EQ(ComWrite(Port, std::string_view(sent).substr(0, ForegroundWriteBytes)), 0);
    ASSERT_EQ(ComWrite(Port, "prompt"), 0);
    Wait(0);
    int16_t count = 0, pending = -1;
    ComTxCounts(Port, count, pending);
    EXPECT_EQ(pending, 0) << "the wait itself wrote the prompt";
    EXPECT_EQ(ReadFromCaller(sent.size()), sent);
}

// Far more than the ring and the socket's own buffer hold, read as it comes:
// the last of it goes out with nothing after it.
TEST_P(ForegroundWatch, StreamedOutputArrivesWholeAndInOrder) {
    constexpr int Rows = 4000;
    std::string got;
    std::thread reader([&] { got = ReadFromCaller(Rows * 120); });
    const std::string sent = StreamRows(Rows);
    reader.join();
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A text as long as the foreground writes itself, with nothing after it and
// no wait for a key: the thread sees to it.
TEST_P(ForegroundWatch, ALongTextAloneGoesOut) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread is asleep
    const std::string sent(RingSize - 100, 'y');
    ASSERT_EQ(ComWrite(Port, sent), 0);
    EXPECT_EQ(ReadFromCaller(sent.size()), sent);
}

// A socket's output gathers into large writes after it has left the ring.
class GatheringLine : public ForegroundWatch {};

TEST_P(GatheringLine, OutputNotYetWrittenGoesOutBeforeTheLineIsSuspended) {
    const std::string sent = StreamRows(160);
    ASSERT_EQ(ComSuspend(Port), 0);
    // Suspended, the driver writes nothing more: what came, came before.
    const std::string got = ReadFromCaller(std::string::npos, 200);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
    ASSERT_EQ(ComResume(Port), 0);
}

TEST_P(ForegroundWatch, AHangUpEndsTheWaitAndTheCarrier) {
    std::thread hangUp([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        HangUp();
    });
    const double waited = Wait(5);
    hangUp.join();
    EXPECT_LT(waited, 2.5);
    EXPECT_TRUE(Eventually([&] { return Carrier() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(PtyAndSocket, ForegroundWatch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Socket" : "Pty"; });
INSTANTIATE_TEST_SUITE_P(Socket, GatheringLine, ::testing::Values(true));

}  // namespace
