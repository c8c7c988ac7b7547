/*
 * Drives the call's clock with a fake time and checks the minutes left, the running minute and
 * second counts and the hh:mm text on both sides of midnight. Each test resets Session and sets
 * CallStartDay before it asks, since minutes are counted from that day.
 */
#include "kit/session/clock_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/door_session.h"

using door_test::Today;

namespace {

struct MinutesCase {
    float logoffMinute;
    double secondsSinceMidnight;
    int32_t day;
    float expected;
};

TEST(MinutesLeft, CountsFromTheDayTheCallStarted) {
    // In the fourth row, 5 * 60 seconds into the next day is clock minute 5 + 1440 = 1445, and
    // 1450 - 1445 leaves 5.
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
    // 86399.9 / 60 is about 1439.998, and rounding down keeps it at 1439 until midnight.
    SetFakeTime(86399.9, Today);
    EXPECT_EQ(CallClockMinute(), 1439);
    EXPECT_EQ(CallClockSeconds(), Today * 86400.0 + 86399);
    SetFakeTime(0.5, Today + 1);
    EXPECT_EQ(CallClockMinute(), 1440);
    EXPECT_EQ(CallClockSeconds(), (Today + 1) * 86400.0);
    EXPECT_EQ(ClockHourMinute(), "00:00");
    SetFakeTime(23 * 3600 + 7 * 60 + 59.9, Today);
    EXPECT_EQ(ClockHourMinute(), "23:07");
}

}  // namespace
