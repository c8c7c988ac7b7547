#include "driver/caller/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Exchange {
    std::string data, answers;
};

Exchange Feed(const std::string& stream, std::size_t cut) {
    TelnetLine telnet(TelnetLine::Role::RefuseAll);
    Exchange got;
    for (std::size_t at = 0; at < stream.size(); at += cut)
        telnet.Receive(std::string_view(stream).substr(at, cut), got.data, got.answers);
    return got;
}

TEST(TelnetRefusingTest, EveryRequestIsRefusedOnceAndCommandsNeverReachTheData) {
    const std::string stream = "Hi"s + "\xff\xfd\x01"    // DO ECHO
                               + "\xff\xfb\x03"          // WILL SUPPRESS-GO-AHEAD
                               + "\xff\xfd\x01"          // DO ECHO again: already refused
                               + "\xff\xfc\x05"          // WONT: nothing to answer
                               + "\xff\xfe\x18"          // DONT: nothing to answer
                               + "\xff\xfa\x18\x01\xff\xff\xff\xf0"  // a subnegotiation, IAC IAC inside
                               + "\xff\xf1"              // NOP
                               + "\xff\xff"              // the data byte 0xFF
                               + "\xff\xfb\x01" + "there\r\n";  // WILL ECHO: the other direction
    const Exchange expected{"Hi\xff" "there\r\n", "\xff\xfc\x01\xff\xfe\x03\xff\xfe\x01"};
    for (std::size_t cut = 1; cut <= stream.size(); ++cut) {
        const Exchange got = Feed(stream, cut);
        EXPECT_EQ(got.data, expected.data) << "cut " << cut;
        EXPECT_EQ(got.answers, expected.answers) << "cut " << cut;
    }
}

}  // namespace
