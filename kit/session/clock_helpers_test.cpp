/*
 * Checks the call's clock under a fake time: minutes left, running past midnight, and pauses that
 * end on time or end the door. The plain clock tests set a time and compare the result. The pause
 * tests need a second thread to move the time while PauseSeconds waits, and the exit tests run in
 * a child process because the door ends there.
 */
#include "kit/session/clock_helpers.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "driver/program_end.h"
#include "tests/support/door_session.h"

using door_test::Today;

namespace {

struct MinutesCase {
    float logoffMinute;
    double secondsSinceMidnight;
    int32_t day;
    float expected;
};

// The fourth case by numbers: five minutes into the next day is call minute 5 + 1440 = 1445, and
// 1450 - 1445 leaves 5.
TEST(MinutesLeft, CountsFromTheDayTheCallStarted) {
    const MinutesCase cases[] = {
        {600, 590 * 60, Today, 10},
        {600, 600 * 60 + 59, Today, 0},
        {600, 601 * 60, Today, -1},              // ran out while the door was busy
        {1450, 5 * 60, Today + 1, 5},            // started 23:50 with 20 minutes
        {1450, 10 * 60 + 30, Today + 1, 0},
        {1450, 30 * 60, Today + 1, -20},
        {3000, 0, Today + 2, 120},               // two midnights into the call
    };
    Session = SessionState{};
    Session.CallStartDay = Today;
    for (const auto& c : cases) {
        Session.LogoffMinute = c.logoffMinute;
        SetFakeTime(c.secondsSinceMidnight, c.day);
        EXPECT_EQ(MinutesLeft(), c.expected)
            << "logoff " << c.logoffMinute << " at " << c.secondsSinceMidnight << "s on day +" << c.day - Today;
    }
}

TEST(CallClock, RunsOnPastMidnight) {
    Session = SessionState{};
    Session.CallStartDay = Today;
    SetFakeTime(86399.9, Today);
    EXPECT_EQ(CallClockMinute(), 1439);
    EXPECT_EQ(CallClockSeconds(), Today * 86400.0 + 86399);
    SetFakeTime(0.5, Today + 1);
    EXPECT_EQ(CallClockMinute(), 1440);
    EXPECT_EQ(CallClockSeconds(), (Today + 1) * 86400.0);
    EXPECT_EQ(ClockHourMinute(), "00:00");
    // The 59.9 seconds are dropped, not rounded up to 23:08.
    SetFakeTime(23 * 3600 + 7 * 60 + 59.9, Today);
    EXPECT_EQ(ClockHourMinute(), "23:07");
}

// The pause runs while another thread moves the clock; it must still be
// waiting at every step before its end and return at the end.
void ExpectPauseEndsAt(float seconds, double startAt, std::vector<std::pair<double, int32_t>> steps) {
    // The first step must lie in the same whole second as startAt: the mover may set it before
    // PauseSeconds reads the clock, and the end must come out the same.
    door_test::StartLocalSession();
    SetFakeTime(startAt, Today);
    std::atomic<bool> returned{false};
    std::vector<bool> returnedBeforeStep;
    const auto last = steps.back();
    steps.pop_back();
    std::thread mover([&] {
        for (const auto& [at, day] : steps) {
            SetFakeTime(at, day);
            // Wakes the pause from its poll so that it looks at the new time now; the 80 ms then
            // give it the chance to return too early.
            SignalWakeup();
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            returnedBeforeStep.push_back(returned.load());
        }
        SetFakeTime(last.first, last.second);
        SignalWakeup();
    });
    PauseSeconds(seconds);
    returned = true;
    // The join must precede the loop, as the mover fills the vector without a lock.
    mover.join();
    for (size_t i = 0; i < returnedBeforeStep.size(); ++i)
        EXPECT_FALSE(returnedBeforeStep[i]) << "the pause ended early, at step " << i;
    EXPECT_EQ(ReadClock().secondsSinceMidnight, last.first);
}

TEST(PauseSeconds, TwoSecondsFromJustBeforeMidnight) {
    ExpectPauseEndsAt(2, 86399.5, {{86399.9, Today}, {0.2, Today + 1}, {0.99, Today + 1}, {1.0, Today + 1}});
}

TEST(PauseSeconds, OneSecondEndsAtMidnight) {
    ExpectPauseEndsAt(1, 86399.2, {{86399.8, Today}, {0.0, Today + 1}});
}

// The bars are escaped because a bare one separates alternatives, and an empty alternative would
// match any output.
TEST(PauseSecondsDeathTest, LostCarrierEndsTheDoorWithALocalMessage) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::CallerLine caller;
            door_test::DumpScreenAtExit();
            caller.HangUp();
            PauseSeconds(30);
        },
        testing::ExitedWithCode(0), "\\|Carrier Dropped\\.\\.\\.\\|");
}

// AcceptEndRequests has to come before the raise: by default SIGTERM kills the process, which is
// not an exit with code 0.
TEST(PauseSecondsDeathTest, EndRequestInALocalSessionEndsTheDoor) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            AcceptEndRequests();
            raise(SIGTERM);
            PauseSeconds(30);
        },
        testing::ExitedWithCode(0), "Carrier Dropped");
}

}  // namespace
