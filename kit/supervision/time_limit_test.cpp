/*
 * Drives the warnings and the chat credit with chosen minutes and a fake clock, then reads the
 * results from the screen and Session. The case where time runs out ends the process, so it runs
 * as a death test.
 */
#include "kit/supervision/time_limit.h"

#include <gtest/gtest.h>

#include "kit/session/clock_helpers.h"
#include "tests/support/door_session.h"

using door_test::Today;

namespace {

// Counts rows that hold the text, not occurrences, and looks only at rows 1 to 23, above the
// status line.
int CountOnScreen(const std::string& text) {
    int count = 0;
    for (int row = 1; row <= 23; ++row)
        if (door_test::ScreenRow(row).find(text) != std::string::npos) ++count;
    return count;
}

struct WarningCase {
    std::vector<float> minutes;
    int fives, threes, ones;
};

// In the third case the second 5 is silent because LastWarning still holds 5; no other mark was
// reached in between.
TEST(TimeWarnings, EachMarkIsWarnedOnceWhenReachedExactly) {
    const WarningCase cases[] = {
        {{6, 5, 5, 4}, 1, 0, 0},
        {{4, 3, 2, 1, 1}, 0, 1, 1},
        {{5, 8, 6, 5, 3, 1}, 1, 1, 1},  // after a credit lifts it, 5 stays silent
        {{6, 2}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        door_test::StartLocalSession();
        // Warnings from the previous case would otherwise be counted again.
        WindowClear(1);
        for (float m : c.minutes) TimeWarnings(m);
        EXPECT_EQ(CountOnScreen("You have 5 minutes remaining."), c.fives);
        EXPECT_EQ(CountOnScreen("You have 3 minutes remaining."), c.threes);
        EXPECT_EQ(CountOnScreen("You have 1 minute remaining."), c.ones);
    }
}

TEST(TimeWarnings, WarningIsInLightRed) {
    door_test::StartLocalSession();
    WindowClear(1);
    TimeWarnings(5);
    EXPECT_EQ(Session.LastWarning, 5);
    for (int row = 1; row <= 23; ++row) {
        if (door_test::ScreenRow(row) == "You have 5 minutes remaining.") {
            // 0x0C is colour 12, as passed to PrintText, on black.
            EXPECT_EQ(door_test::CellAttribute(row, 1), 0x0C);
            return;
        }
    }
    // Reached only when no row matched; the screen text then shows what was printed instead.
    ADD_FAILURE() << door_test::ScreenText();
}

TEST(TimeWarningsDeathTest, TimeUpEndsTheDoor) {
    EXPECT_EXIT(
        {
            door_test::StartLocalSession();
            door_test::DumpScreenAtExit();
            TimeWarnings(0);
        },
        testing::ExitedWithCode(0), "\\|Sorry, but your time is up!\\|");
}

// From 23:58 to 00:03 the next day is 5 minutes, 299 seconds round down to 4, and 30 seconds give
// nothing.
TEST(CreditChatTime, GivesBackWholeMinutesAcrossMidnight) {
    struct Case { double startAt; int32_t startDay; double endAt; int32_t endDay; float credit; };
    const Case cases[] = {
        {23 * 3600 + 58 * 60, Today, 3 * 60, Today + 1, 5},
        {100, Today, 100 + 299, Today, 4},
        {100, Today, 130, Today, 0},
    };
    for (const auto& c : cases) {
        door_test::StartLocalSession();
        Session.LogoffMinute = 1500;
        Session.TimeCredit = 2;
        SetFakeTime(c.startAt, c.startDay);
        // The start must be read before the fake clock moves on.
        const double start = CallClockSeconds();
        SetFakeTime(c.endAt, c.endDay);
        CreditChatTime(start);
        EXPECT_EQ(Session.LogoffMinute, 1500 + c.credit);
        EXPECT_EQ(Session.TimeCredit, 2 + c.credit);
    }
}

}  // namespace
