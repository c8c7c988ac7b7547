/*
 * Checks CharsetWait::Until against a table of caller histories, from silent to fully settled.
 */
#include "kit/terminal/charset_wait.h"

#include <gtest/gtest.h>

namespace {

// Times as a caller's line gives them, the probe out at 10 s.
TEST(CharsetWait, EachCallerIsJudgedByWhatItsLineShowed) {
    struct Case {
        const char* caller;
        bool probed;
        double heardAt, settledAt, until;
    };
    // With the type settled at 10.6 the end is 10.6 + 0.03 = 10.63; first telnet at 10.3 and no
    // type gives 10.3 + 0.5 = 10.8; silence counts from 10. A moment of -1 means it never came.
    const Case cases[] = {
        {"silent", true, -1, -1, 10.5},
        {"telnet on loopback, type told", true, 10.0001, 10.0002, 10.0302},
        {"telnet 150 ms each way, type told after two round trips", true, 10.15, 10.6, 10.63},
        {"telnet without a type ever told", true, 10.3, -1, 10.8},
        {"no graphics: nothing to wait for but the type", false, 10.0001, 10.0002, 10.0002},
    };
    for (const Case& c : cases) {
        const CharsetWait wait{.askedAt = 10, .probed = c.probed, .heardAt = c.heardAt, .settledAt = c.settledAt};
        EXPECT_DOUBLE_EQ(wait.Until(), c.until) << c.caller;
    }
}

}  // namespace
