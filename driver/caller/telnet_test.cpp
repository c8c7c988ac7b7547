/*
 * Checks TelnetLine in its default role by the data, the answers and the state that a given input
 * leaves. Each table case is run at every cut into two reads and once more byte by byte, with a
 * new line each time, so no state carries over. The tests after the table cover floods of
 * requests, the opening, when the terminal type is settled, and the doubling of outgoing data.
 */
#include "driver/caller/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Commands written out: IAC is "\xff", SB "\xfa", SE "\xf0", WILL "\xfb",
// WONT "\xfc", DO "\xfd", DONT "\xfe".
const std::string Opening = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfd\x1f\xff\xfd\x18"s;
// Option 24 (0x18) followed by 1, the request HimEnabled appends when the client agrees to report
// its type.
const std::string SendTerminalType = "\xff\xfa\x18\x01\xff\xf0"s;

struct Case {
    const char* name;
    // When false, a WILL from the client finds the side at No and is answered with DO; when true,
    // the same WILL is a reply and brings no DO.
    bool opened;  // the door sent its opening requests first
    std::string input;
    std::string data;
    std::string answers;
    // Cases that leave out the last three fields expect that nothing was reported.
    int columns = 0;
    int rows = 0;
    std::string terminalType = "";
};

// The s suffix matters wherever an input holds \x00, which would otherwise end the string.
// Literals are split before a letter that would be read as part of the hex escape, as in "\xff"
// "b".
const Case Cases[] = {
    {"PlainData", true, "Test 1\r", "Test 1\r", ""},
    {"DoubledIacIsOneByte", true, "a\xff\xff"s "b", "a\xff"s "b", ""},
    {"OneByteCommandsVanish", true, "a\xff\xf1" "b\xff\xf9" "c", "abc", ""},
    {"SeWithoutSbVanishes", true, "a\xff\xf0" "b", "ab", ""},
    {"AnswersToTheOpeningAreNotAnswered", true,
     "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfb\x1f"s "1", "1", ""},
    {"WindowSizeInTheMiddleOfAnAnswer", true,
     "Te\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0st"s, "Test", "", 80, 24},
    {"WindowSizeWithADoubledIac", true, "\xff\xfb\x1f\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0"s, "", "", 255, 24},
    {"WindowSizeNeverAskedForIsAgreedToOnce", false,
     "\xff\xfb\x1f\xff\xfb\x1f\xff\xfa\x1f\x00\x84\x00\x2b\xff\xf0"s, "", "\xff\xfd\x1f"s, 132, 43},
    {"TerminalTypeIsAskedForOnceAndKept", true,
     "\xff\xfb\x18\xff\xfb\x18\xff\xfa\x18\x00XTERM-256COLOR\xff\xf0\xff\xfa\x18\x00VT100\xff\xf0"s, "",
     SendTerminalType, 0, 0, "XTERM-256COLOR"},
    {"TerminalTypeKeepsPrintableCharactersOnly", true,
     "\xff\xfb\x18\xff\xfa\x18\x00" "AN\x1b[2JSI\xff\xf0"s, "", SendTerminalType, 0, 0, "AN[2JSI"},
    {"OtherOptionsAreRefusedOnceOnly", true,
     "\xff\xfd\x00\xff\xfd\x00\xff\xfb\x05\xff\xfb\x05\xff\xfb\x01x"s, "x",
     "\xff\xfc\x00\xff\xfe\x05\xff\xfe\x01"s},
    {"TurningOffAnOptionInForceIsAcknowledgedOnce", true,
     "\xff\xfd\x01\xff\xfe\x01\xff\xfe\x01\xff\xfb\x1f\xff\xfc\x1f\xff\xfc\x1f"s, "",
     "\xff\xfc\x01\xff\xfe\x1f"s},
    {"OverlongSubnegotiationIsDroppedWhole", true,
     "\xff\xfb\x1f\xff\xfa\x1f"s + std::string(600, '\x10') + "\xff\xf0ok"s, "ok", ""},
    {"CommandInsideASubnegotiationEndsIt", true, "\xff\xfa\x1f\x00\xff\xfd\x00z"s, "z", "\xff\xfc\x00"s},
    {"StreamCutInsideACommand", true, "ab\xff\xfa\x1f\x00"s, "ab", ""},
};

struct Result {
    std::string data;
    std::string answers;
    TelnetLine line;
};

// Meant for the end of the input: data and answers are compared as gathered over all the reads.
void Check(const Case& c, Result& result) {
    EXPECT_EQ(result.data, c.data);
    EXPECT_EQ(result.answers, c.answers);
    EXPECT_EQ(result.line.Columns(), c.columns);
    EXPECT_EQ(result.line.Rows(), c.rows);
    EXPECT_EQ(result.line.TerminalType(), c.terminalType);
}

class TelnetStream : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetStream, SameAtEveryCutOfTheStream) {
    const Case& c = GetParam();
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Result result;
        if (c.opened) {
            // The call inside the expectation is also the one that puts the line in its opened
            // state; the case needs it even apart from the comparison.
            EXPECT_EQ(result.line.OpeningRequests(), Opening);
        }
        result.line.Receive(std::string_view(c.input).substr(0, cut), result.data, result.answers);
        result.line.Receive(std::string_view(c.input).substr(cut), result.data, result.answers);
        Check(c, result);
    }
    // A cut in two has one boundary between reads; here there is one after every byte, so each
    // stage in turn has to last from one call to the next.
    Result byByte;
    if (c.opened) byByte.line.OpeningRequests();
    for (const char byte : c.input) byByte.line.Receive(std::string_view(&byte, 1), byByte.data, byByte.answers);
    Check(c, byByte);
}

INSTANTIATE_TEST_SUITE_P(Streams, TelnetStream, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetLine, AFloodOfRequestsIsAnsweredOncePerOption) {
    TelnetLine line;
    line.OpeningRequests();
    std::string flood;
    // Option 34 is refused on the first DO and then met with silence. Options 3 and 1 were asked
    // for in the opening, so their first request is a reply and the repeats change nothing: one
    // answer for 3000 requests.
    for (int i = 0; i < 1000; ++i) flood += "\xff\xfd\x22\xff\xfb\x03\xff\xfd\x01"s;
    std::string data, answers;
    line.Receive(flood, data, answers);
    EXPECT_EQ(data, "");
    EXPECT_EQ(answers, "\xff\xfc\x22"s);
}

TEST(TelnetLine, TheOpeningIsSentOnce) {
    TelnetLine line;
    EXPECT_EQ(line.OpeningRequests(), Opening);
    // The first call left the sides at WantYes, so there is nothing left to ask.
    EXPECT_EQ(line.OpeningRequests(), "");
}

TEST(TelnetLine, TerminalTypeIsSettledByAnAnswerOrARefusal) {
    for (const bool refused : {false, true}) {
        TelnetLine line;
        line.OpeningRequests();
        EXPECT_FALSE(line.TerminalTypeSettled());
        std::string data, answers;
        // A WONT puts the side back to No, which settles it without a name; the other input agrees
        // and then gives one.
        line.Receive(refused ? "\xff\xfc\x18"s : "\xff\xfb\x18\xff\xfa\x18\x00" "ANSI\xff\xf0"s, data, answers);
        EXPECT_TRUE(line.TerminalTypeSettled()) << refused;
    }
}

TEST(TelnetLine, DataGoingOutHasItsIacDoubled) {
    std::string out;
    // Three 0xFF among the five bytes become six, so eight bytes go out.
    AppendTelnetData("a\xff" "b\xff\xff"s, out);
    EXPECT_EQ(out, "a\xff\xff" "b\xff\xff\xff\xff"s);
}

}  // namespace
