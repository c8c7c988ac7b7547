#include "kit/terminal/comm_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "driver/caller/caller_stream.h"
#include "driver/serial/serial_driver.h"
#include "driver/serial/serial_ports.h"
#include "driver/serial/serial_test_line.h"
#include "driver/system/program_end.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"

namespace {

// A remote call on a pty, with a closing that neither pauses nor writes a
// drop file back (the unit tests' clock stands still).
void RemoteCallOn(const TestPty& pty, int32_t baudRate, int32_t lockedBaud = 0, float dataBits = 8) {
    Session.CommPort = 1;
    Session.BaudRate = baudRate;
    Session.LockedBaud = lockedBaud;
    Session.DataBits = dataBits;
    Session.GoodbyeColor1 = -1;
    Session.DropKind = "LOCAL";
    // The line has to be chosen before the open, which is given no path. Empty IRQ and address
    // texts leave the port where it is.
    ComUseLine(pty.path);
    OpenCommPort("", "");
}

class CommPort : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so neither an open port nor a remote rate reaches the next
    // test.
    void TearDown() override {
        DriverShutdown();
        Session.BaudRate = 1;
    }
};

TEST_F(CommPort, RateCodesAndLockedRate) {
    struct Case {
        int32_t baudRate, lockedBaud;
        speed_t speed;
        int32_t baudRateAfter;
    };
    // The first four rows have no locked rate, so the line runs at the caller's own. In the last,
    // a 14400 caller on a line locked at 38400 gets a 38400 line, and Session.BaudRate changes to
    // 38400 with it.
    const Case cases[] = {
        {2400, 0, B2400, 2400},         {38400, 0, B38400, 38400},     {57600, 0, B57600, 57600},
        {115200, 0, B115200, 115200},   {14400, 38400, B38400, 38400},
    };
    for (const Case& c : cases) {
        TestPty pty;
        RemoteCallOn(pty, c.baudRate, c.lockedBaud);
        const termios settings = pty.Settings();
        EXPECT_EQ(cfgetospeed(&settings), c.speed) << c.baudRate;
        EXPECT_EQ(Session.BaudRate, c.baudRateAfter);
        // Holds while GraphicsMode is 0, so a test that raises it must put it back.
        EXPECT_EQ(Session.ClearMode, 0);
        EXPECT_EQ(ModemStatus(), 1);
        DriverShutdown();
    }
}

// A whole number is taken as it is; any other rounds, a half away from zero.
TEST(CommPortNumber, WholeNumbersStandAndFractionsRoundHalfAway) {
    // The negative halves tell the rule apart from adding a half and rounding down, which would
    // turn -1.5 into -1 and -0.5 into 0. 32767 is the largest port an int16_t holds.
    const struct {
        float commPort;
        int16_t port;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {32767, 32767}, {-0.0f, 0}, {-2, -2},
                 {1.5f, 2}, {2.4999f, 2}, {0.5f, 1}, {-0.5f, -1}, {-1.5f, -2}};
    for (const auto& c : cases) {
        Session.CommPort = c.commPort;
        EXPECT_EQ(CommPortNumber(), c.port) << c.commPort;
    }
    // This test has no fixture to tidy up, and the last case would leave -1.5 behind.
    Session.CommPort = 0;
}

TEST_F(CommPort, LocalSessionLeavesThePortAlone) {
    Session.BaudRate = 1;
    // A usable port number, so that BaudRate 1 alone keeps the calls below away from the driver.
    Session.CommPort = 1;
    std::string key = "k";
    EXPECT_EQ(ModemStatus(), 1);
    SendRemote("nothing");
    SendRemoteChars("xyz");
    GetRemoteKey(key);
    EXPECT_EQ(key, "k");
    EXPECT_EQ(RemoteKeyCount(), 0);
    int16_t count = 0;
    // Asks the driver directly, past the session's local check.
    EXPECT_EQ(ComRxCount(1, count), -7) << "no port was opened";
}

TEST_F(CommPort, KeysAndTextBothWays) {
    TestPty pty;
    RemoteCallOn(pty, 19200);
    pty.SendToLine("ab");
    // GetRemoteKey doesn't wait, so both bytes must have arrived before the reads begin.
    ASSERT_TRUE(Eventually([] { return RemoteKeyCount() == 2; }));
    std::string key;
    GetRemoteKey(key);
    EXPECT_EQ(key, "a");
    key.clear();
    GetRemoteKey(key);
    EXPECT_EQ(key, "b");
    key = "unchanged";
    GetRemoteKey(key);
    EXPECT_EQ(key, "unchanged");

    // Longer than the ring: it goes in pieces, in order, none lost.
    std::string text;
    for (int i = 0; i < 3 * RingSize + 123; ++i) text += static_cast<char>('a' + i % 26);
    std::string got;
    // The reader needs its own thread, started first: with nobody reading, the line and the ring
    // fill up and SendRemote would wait here for good. It expects the text twice plus the two
    // characters "!?". got may be looked at only after the join.
    std::thread caller([&] { got = pty.ReadFromLine(2 * text.size() + 2); });
    SendRemote(text);
    SendRemoteChars("!?");
    SendRemoteChars(text);
    caller.join();
    EXPECT_EQ(got, text + "!?" + text);
}

// The ways a call ends run in a child of their own (they end the program).
class CommPortEnd : public CommPort {
protected:
    // In this style the child starts the test binary afresh instead of merely forking, so it
    // inherits no half-copied driver threads. It repeats the test up to its EXPECT_EXIT, so
    // statements before that run in the child as well.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CommPortEnd, HangUpWhileOutputIsBlockedEndsTheCall) {
    EXPECT_EXIT(
        {
            alarm(5);  // a wait that ignores the carrier dies of the alarm
            TestPty pty;  // nobody reads: the line and then the ring fill up
            RemoteCallOn(pty, 2400);
            std::thread([&] {
                // Gives the loop below time to fill the line and the ring, so that the hang-up
                // meets a send that is already waiting. The thread can use pty by reference
                // because that loop doesn't return.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                pty.HangUp();
            }).detach();
            for (;;) SendRemote(std::string(RingSize, 'x'));
        },
        ::testing::ExitedWithCode(0), "");
}

// The caller hangs up while output waits for room: the call ends (exit 0).
void ExpectHangUpWhileSendingEndsTheCall(void (*send)()) {
    // The exit must come from inside send, as the loop around it has no way out. If send kept
    // waiting, the alarm would kill the child by signal, which isn't an exit with code 0.
    EXPECT_EXIT(
        {
            alarm(5);
            TestPty pty;
            RemoteCallOn(pty, 2400);
            std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                pty.HangUp();
            }).detach();
            for (;;) send();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CommPortEnd, HangUpWhileARunOfCharactersWaitsEndsTheCall) {
    // A short run repeated until there is no room, so it is the wait for room that has to notice
    // the hang-up.
    ExpectHangUpWhileSendingEndsTheCall([] { SendRemoteChars("a run of plain characters"); });
}

// Nothing is sent here: counting keys must be enough to end the call, or a program waiting for
// input would outlast its caller.
TEST_F(CommPortEnd, CarrierLossIsSeenByKeyReads) {
    EXPECT_EXIT(
        {
            alarm(5);
            TestPty pty;
            RemoteCallOn(pty, 2400);
            pty.HangUp();
            for (;;) RemoteKeyCount();
        },
        ::testing::ExitedWithCode(0), "");
}

// raise returns after the handler has run, so the next ModemStatus already reports the request.
// Without AcceptEndRequests the signal would kill the child. Exit code 2 means the carrier still
// looked present.
TEST_F(CommPortEnd, EndRequestIsALostCarrierInALocalSession) {
    EXPECT_EXIT(
        {
            alarm(5);
            Session.BaudRate = 1;
            Session.GoodbyeColor1 = -1;
            Session.DropKind = "LOCAL";
            AcceptEndRequests();
            raise(SIGTERM);
            if (ModemStatus() != 0) std::exit(2);
            CarrierLostExit();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CommPortEnd, EndRequestIsReportedOnce) {
    // The closing text after it runs as in a local session.
    AcceptEndRequests();
    // Reading the status uses the request up: the first call gives 0 and the second 1. If it
    // stayed 0, the closing text would meet a lost carrier again.
    Session.BaudRate = 1;
    EXPECT_EXIT(
        {
            raise(SIGTERM);
            const bool first = ModemStatus() == 0;
            const bool later = ModemStatus() == 1;
            std::exit(first && later ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CommPortEnd, OpenFailuresEndTheProgramWithTheirMessage) {
    struct Case {
        int32_t baudRate;
        float commPort;
        const char* irqText;
        const char* addrText;
        const char* message;
    };
    // Port 17 fails in the open itself. The second row pairs IRQ 16 with an address that is
    // accepted elsewhere in these tests, so the IRQ is what gets refused. Exit code 4 would mean
    // that OpenCommPort returned.
    const Case cases[] = {
        {2400, 17, "", "", "^Error -1 opening comm port\n"},
        {2400, 1, "IRQ=16", "ADDR=&H2E8", "^Not able to set new IRQ and Address\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                TestPty pty;
                Session.CommPort = c.commPort;
                Session.BaudRate = c.baudRate;
                Session.DataBits = 8;
                ComUseLine(pty.path);
                OpenCommPort(c.irqText, c.addrText);
                std::exit(4);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.baudRate << " " << c.irqText;
    }
}

// The descriptor is open but can't be read from, which the system reports as a bad descriptor. Its
// number isn't known beforehand, hence the digits in the pattern.
TEST_F(CommPortEnd, AnUnusableLineIsNamed) {
    EXPECT_EXIT(
        {
            const int writeOnly = open("/dev/null", O_WRONLY);
            Session.CommPort = 1;
            Session.BaudRate = 2400;
            Session.DataBits = 8;
            ComUseLine("FD:" + std::to_string(writeOnly));
            OpenCommPort("", "");
            std::exit(4);
        },
        ::testing::ExitedWithCode(1), "^Error -9 opening comm port FD:[0-9]+: Bad file descriptor\n");
}

// On a line without a UART the drop file's rate stands, whatever it is.
TEST_F(CommPort, RatesOutsideTheTableStandOnAPty) {
    // Rate 0 is a remote call too, since 1 alone stands for a local session. ComRxCount giving 0
    // shows that the port did open; on an unopened port it gives -7.
    for (const int32_t rate : {0, 28800, 33600, 115200}) {
        TestPty pty;
        RemoteCallOn(pty, rate);
        EXPECT_EQ(Session.BaudRate, rate);
        int16_t count = -1;
        EXPECT_EQ(ComRxCount(1, count), 0) << rate;
        ComClose(1);
    }
}

TEST_F(CommPort, TheAnsiClearIsForCallersWithGraphics) {
    for (const float graphics : {0.0f, 1.0f}) {
        TestPty pty;
        // Must be set before the call is opened, because the open derives ClearMode from it.
        Session.GraphicsMode = graphics;
        RemoteCallOn(pty, 2400);
        EXPECT_EQ(Session.ClearMode, graphics);
        ComClose(1);
    }
    // The fixture doesn't reset this, and the rate test expects a ClearMode of 0.
    Session.GraphicsMode = 0;
}

TEST_F(CommPort, ATelnetCallersWindowAndTerminalTypeAreKeptInTheSession) {
    using namespace std::string_literals;
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The fixture doesn't undo this choice, so Detect is put back at the end.
    ChooseCallerCharset(CharsetChoice::Cp437);
    Session.CommPort = 1;
    Session.BaudRate = 0;
    Session.DataBits = 8;
    ComUseLine("FD:" + std::to_string(ends[1]));
    OpenCommPort("", "");
    // The window size is two 16-bit numbers, high byte first: 00 64 is 100 columns and 00 28 is 40
    // rows. The s suffix keeps the zero bytes, at which a plain C string would end.
    const std::string sent = "\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x28\xff\xf0\xff\xfb\x18"
                             "\xff\xfa\x18\x00VT220\xff\xf0x"s;
    ASSERT_EQ(write(ends[0], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // The plain x comes last, so once it counts as a key the window and terminal type before it
    // have been handled.
    ASSERT_TRUE(Eventually([] { return RemoteKeyCount() > 0; }));
    EXPECT_EQ(Session.CallerColumns, 100);
    EXPECT_EQ(Session.CallerRows, 40);
    EXPECT_EQ(Session.TerminalType, "VT220");
    std::string key;
    GetRemoteKey(key);
    EXPECT_EQ(key, "x");
    char got[64];
    const ssize_t length = read(ends[0], got, sizeof got);
    ASSERT_GT(length, 0);
    // Three bytes are compared because replies to the caller may follow in the same read.
    EXPECT_EQ(std::string(got, static_cast<size_t>(length)).substr(0, 3), "\xff\xfb\x01") << "the opening first";
    ChooseCallerCharset(CharsetChoice::Detect);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(CommPort, IrqAndAddressMoveThePortOnlyTogether) {
    TestPty pty;
    Session.CommPort = 2;
    Session.BaudRate = 2400;
    Session.DataBits = 8;
    ComUseLine(pty.path);
    OpenCommPort("IRQ=5", "");
    // Port 2 is entry 1. An IRQ without an address changes neither value, so line stays 3 although
    // 5 was asked for; with both given, both move.
    EXPECT_EQ(PortTable[1].baseAddress, 0x2F8);
    EXPECT_EQ(PortTable[1].line, 3);
    ComUseLine(pty.path);
    OpenCommPort("IRQ=5", "ADDR=&H2e8");
    EXPECT_EQ(PortTable[1].baseAddress, 0x2E8);
    EXPECT_EQ(PortTable[1].line, 5);
}

}  // namespace
