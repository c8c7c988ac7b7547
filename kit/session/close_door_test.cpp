/*
 * Runs CloseDoor in death tests, because it ends the process: a child sets the goodbye fields and
 * closes the door, and the parent checks the exit code and what the child left behind. Screen
 * contents come back as text written by an exit handler and matched by a pattern; the remote case
 * looks at the socket and the drop file instead. Cases that reach the closing pauses step the
 * clock from a second thread.
 */
#include "kit/session/close_door.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "driver/system/program_end.h"
#include "tests/support/door_session.h"

using door_test::Today;

namespace {

// A clock that runs a second every few milliseconds, for the closing pauses.
std::thread RunningClock() {
    std::vector<std::pair<double, int32_t>> steps;
    // The 599 steps run from 12:00:01 to 12:09:59, far more than the three one-second pauses of
    // the built-in text.
    for (int second = 1; second < 600; ++second) steps.push_back({12 * 3600.0 + second, Today});
    return door_test::StepClock(std::move(steps), 5);
}

TEST(CloseDoorDeathTest, NoClosingTextWhenTheFirstColourIsMinusOne) {
    // GoodbyeLine1 is filled in so that only the colour -1 can keep the screen empty; the pattern
    // asks for 25 blank rows.
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            Session.GoodbyeLine1 = "Bye now";
            Session.GoodbyeColor1 = -1;
            CloseDoor();
        },
        testing::ExitedWithCode(0), "^(\\|\\|\n){25}$");
}

TEST(CloseDoorDeathTest, BuiltInSequenceWhenTheFirstLineIsBlank) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            Session.GoodbyeLine1 = "    ";
            Session.GoodbyeColor1 = 0;
            std::thread clock = RunningClock();
            clock.detach();
            CloseDoor();
        },
        testing::ExitedWithCode(0),
        "\\|Closing Door \\. \\. \\. Click!\\|\n"
        "\\|Returning you to Test Board \\. \\. \\. Please wait \\. \\. \\.\\|");
}

TEST(CloseDoorDeathTest, GoodbyeLinesInTheirColoursWithZeroAndSixteenReplaced) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            Session.GoodbyeLine1 = "So long";
            Session.GoodbyeLine2 = "Call again";
            Session.GoodbyeColor1 = 0;
            Session.GoodbyeColor2 = 16;
            std::atexit([] {
                // CloseDoor does not return, so the cells are read in an exit handler. Colour 0
                // becomes 10 (0A) and 16, being above 15, becomes 13 (0D).
                std::fprintf(stderr, "%s %02X / %s %02X", door_test::ScreenRow(1).c_str(),
                             door_test::CellAttribute(1, 1), door_test::ScreenRow(2).c_str(),
                             door_test::CellAttribute(2, 1));
            });
            CloseDoor();
        },
        testing::ExitedWithCode(0), "So long 0A / Call again 0D");
}

TEST(CloseDoorDeathTest, RemoteCallerGetsTheTextAndTheDropFileIsWrittenBack) {
    const std::string path = testing::TempDir() + "closedoor_dorinfo.def";
    {
        // The inner block closes the stream, so the whole file is written out before the child
        // runs.
        std::ofstream drop(path, std::ios::binary);
        drop << "Test Board\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJOHN\r\nDOE\r\nSomewhere\r\n1\r\n10\r\n30\r\n";
    }
    door_test::StartLocalSession();
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EXIT(
        {
            OpenRemoteTestSession("FD:" + std::to_string(ends[1]));
            Session.DropKind = "RBBS";
            Session.DropFilePath = path;
            Session.City = "Elsewhere";
            Session.GoodbyeLine1 = "So long";
            Session.GoodbyeColor1 = 10;
            CloseDoor();
        },
        testing::ExitedWithCode(0), "");
    // With the parent's copy of the child's end closed, read returns 0 instead of waiting if the
    // child sent nothing.
    close(ends[1]);
    char buffer[512];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    close(ends[0]);
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(buffer, got).find("So long\r\n"), std::string::npos);
    std::ifstream written(path, std::ios::binary);
    std::stringstream contents;
    contents << written.rdbuf();
    EXPECT_NE(contents.str().find("Elsewhere"), std::string::npos);
    EXPECT_EQ(contents.str().find("Somewhere"), std::string::npos);
}

TEST(CloseDoorDeathTest, CarrierLostInTheClosingTextStartsItAgainLocally) {
    // ClosingText meets the lost carrier, CarrierLostExit prints its line and calls CloseDoor
    // again, and that run prints the goodbye text below it.
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::CallerLine caller;
            door_test::DumpScreenAtExit();
            caller.HangUp();
            door_test::AwaitLostCarrier();
            Session.GoodbyeLine1 = "So long";
            Session.GoodbyeColor1 = 10;
            CloseDoor();
        },
        testing::ExitedWithCode(0), "\\|Carrier Dropped\\.\\.\\.\\|\n\\|So long\\|\n\\|\\|\n");
}

// An end request is seen by every carrier check; closing must still end.
TEST(CloseDoorDeathTest, EndRequestDuringTheClosingPausesStillEnds) {
    // AcceptEndRequests comes before raise, so that SIGTERM is noted as a request; a process
    // killed by the signal would fail the exit code check.
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            AcceptEndRequests();
            raise(SIGTERM);
            Session.GoodbyeColor1 = 0;
            RunningClock().detach();
            CloseDoor();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
