#include "kit/terminal/key_wait.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "driver/system/program_end.h"
#include "driver/system/wakeup.h"
#include "tests/support/door_session.h"

using door_test::Today;

namespace {

// The pause runs while another thread moves the clock; it must still be
// waiting at every step before its end and return at the end.
void ExpectPauseEndsAt(float seconds, double startAt, std::vector<std::pair<double, int32_t>> steps) {
    door_test::StartLocalSession();
    SetFakeTime(startAt, Today);
    std::atomic<bool> returned{false};
    std::vector<bool> returnedBeforeStep;
    const auto last = steps.back();
    steps.pop_back();
    std::thread mover([&] {
        for (const auto& [at, day] : steps) {
            SetFakeTime(at, day);
            SignalWakeup();
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            returnedBeforeStep.push_back(returned.load());
        }
        SetFakeTime(last.first, last.second);
        SignalWakeup();
    });
    PauseSeconds(seconds);
    returned = true;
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
