#include "driver/watch/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Result = WatchFrameReader::Result;

std::string Frames() {
    std::string bytes;
    WatchHello hello;
    hello.purpose = WatchPurposeAttach;
    hello.utf8 = false;
    hello.rows = 24;
    hello.columns = 132;
    AppendWatchFrame(bytes, WatchKind::Hello, WatchHelloPayload(hello));
    AppendWatchFrame(bytes, WatchKind::Keys, std::string("\x1b[21~a\0", 7));
    AppendWatchFrame(bytes, WatchKind::TakeKeyboard, "");
    AppendWatchFrame(bytes, WatchKind::Size, WatchSizePayload({50, 200}));
    return bytes;
}

std::vector<WatchMessage> ReadAll(WatchFrameReader& reader, Result& last) {
    std::vector<WatchMessage> messages;
    WatchMessage message;
    while ((last = reader.Next(message)) == Result::Message) messages.push_back(message);
    return messages;
}

TEST(WatchProtocol, FramesSplitAtEveryByteComeOutWhole) {
    const std::string bytes = Frames();
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        WatchFrameReader reader(WatchMaxRequestPayload);
        Result last{};
        reader.Feed(std::string_view(bytes).substr(0, cut));
        std::vector<WatchMessage> messages = ReadAll(reader, last);
        reader.Feed(std::string_view(bytes).substr(cut));
        for (WatchMessage& message : ReadAll(reader, last)) messages.push_back(message);
        EXPECT_EQ(last, Result::Incomplete);
        ASSERT_EQ(messages.size(), 4u) << "cut at " << cut;
        WatchHello hello;
        ASSERT_TRUE(ReadWatchHello(messages[0].payload, hello));
        EXPECT_EQ(hello.purpose, WatchPurposeAttach);
        EXPECT_FALSE(hello.utf8);
        EXPECT_EQ(hello.rows, 24);
        EXPECT_EQ(hello.columns, 132);
        EXPECT_EQ(messages[1].payload, std::string("\x1b[21~a\0", 7));
        EXPECT_EQ(messages[2].kind, WatchKind::TakeKeyboard);
        WatchSize size;
        ASSERT_TRUE(ReadWatchSize(messages[3].payload, size));
        EXPECT_EQ(size.rows, 50);
        EXPECT_EQ(size.columns, 200);
        EXPECT_EQ(reader.Held(), 0u);
    }
}

TEST(WatchProtocol, MalformedFramesStayMalformed) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown kind", std::string("Z\0\0", 3)},
        {"kind zero", std::string("\0\0\0", 3)},
        {"longer than a request may be", std::string("K\x02\x01", 3) + std::string(513, 'a')},
        {"empty keys", std::string("K\0\0", 3)},
        {"hello of the wrong length", std::string("H\0\x06\x01" "AU\0\x19\0", 9)},
        {"size of the wrong length", std::string("S\0\x02\0\x19", 5)},
        {"repaint with a payload", std::string("R\0\x01x", 4)},
        {"shell done with a payload", std::string("D\0\x01x", 4)},
    };
    for (const auto& c : cases) {
        WatchFrameReader reader(WatchMaxRequestPayload);
        reader.Feed(c.bytes);
        Result last{};
        EXPECT_TRUE(ReadAll(reader, last).empty()) << c.what;
        EXPECT_EQ(last, Result::Malformed) << c.what;
        reader.Feed(Frames());
        EXPECT_TRUE(ReadAll(reader, last).empty()) << c.what;
        EXPECT_EQ(last, Result::Malformed) << c.what;
    }
}

TEST(WatchProtocol, PayloadsAreReadOnlyWhenExactlyRight) {
    WatchHello hello;
    EXPECT_FALSE(ReadWatchHello(std::string("\x02" "AU\0\x19\0\x50", 7), hello)) << "another version";
    EXPECT_FALSE(ReadWatchHello(std::string("\x01" "XU\0\x19\0\x50", 7), hello)) << "no such purpose";
    EXPECT_FALSE(ReadWatchHello(std::string("\x01" "AX\0\x19\0\x50", 7), hello)) << "no such character set";
    EXPECT_FALSE(ReadWatchHello(std::string("\x01" "AU\0\0\0\x50", 7), hello)) << "no rows";
    EXPECT_FALSE(ReadWatchHello(std::string("\x01" "AU\x03\xe9\0\x50", 7), hello)) << "1001 rows";
    EXPECT_TRUE(ReadWatchHello(std::string("\x01" "LC\x03\xe8\0\x50", 7), hello)) << "1000 rows";
    EXPECT_FALSE(hello.utf8);

    WatchInfo info{.node = 7, .minutesOn = 12, .watchers = 2, .caller = "ANNA", .activity = "waiting"};
    const std::string payload = WatchInfoPayload(info);
    WatchInfo read;
    ASSERT_TRUE(ReadWatchInfo(payload, read));
    EXPECT_EQ(read.node, 7);
    EXPECT_EQ(read.minutesOn, 12);
    EXPECT_EQ(read.watchers, 2);
    EXPECT_EQ(read.caller, "ANNA");
    EXPECT_EQ(read.activity, "waiting");
    EXPECT_FALSE(ReadWatchInfo(payload.substr(0, payload.size() - 1), read)) << "cut short";
    EXPECT_FALSE(ReadWatchInfo(payload + "x", read)) << "more behind it";

    std::string text = "the end";
    std::string one;
    AppendWatchText(one, text);
    ASSERT_TRUE(ReadWatchText(one, text));
    EXPECT_EQ(text, "the end");
    EXPECT_FALSE(ReadWatchText(one.substr(0, one.size() - 1), text)) << "text cut short";
    EXPECT_FALSE(ReadWatchText(one + "x", text)) << "more behind the text";
}

TEST(WatchProtocol, LongOutputGoesInSeveralFrames) {
    const std::string screen(WatchMaxPayload + 10, 'x');
    std::string bytes;
    AppendWatchFrames(bytes, WatchKind::Frame, screen);
    WatchFrameReader reader(WatchMaxPayload);
    reader.Feed(bytes);
    Result last{};
    const std::vector<WatchMessage> messages = ReadAll(reader, last);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].payload.size() + messages[1].payload.size(), screen.size());
}

}  // namespace
