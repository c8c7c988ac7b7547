/*
 * Checks ReadJson from both sides: one accepted document whose tree is walked member by member,
 * and a table of refused texts, each paired with a piece of the message it must give. The return
 * value is the error, so an empty string means success.
 */
#include "door/json_reader.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonReaderTest, ReadsNestedValuesAndResolvesEscapes) {
    JsonValue value;
    // In the raw string literal the backslashes reach the reader untouched, so the escapes are
    // resolved by ReadJson and not by the compiler.
    ASSERT_EQ(ReadJson(R"( {"a": [1, -2.5e3, true, false, null], "s": "q\"\\\/\n\u00e9\ud83d\ude00", "a2": {}} )",
                       value),
              "");
    ASSERT_EQ(value.kind, JsonValue::Kind::Object);
    const JsonValue* a = value.Member("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 5u);
    // A number keeps its source spelling, exponent included.
    EXPECT_EQ(a->items[1].text, "-2.5e3");
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_EQ(a->items[4].kind, JsonValue::Kind::Null);
    EXPECT_EQ(value.Member("s")->text, "q\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(value.Member("missing"), nullptr);
}

TEST(JsonReaderTest, RefusesWhatIsNotJsonSayingWhere) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "at byte 1: not a JSON value"},
        {"{\"a\": 1,}", "at byte 9: an object member without a quoted name"},
        {"[1 2]", "at byte 4: an array without ',' or ']'"},
        {"{\"a\" 1}", "at byte 6: an object member without ':'"},
        {"\"open", "at byte 6: a string without its closing quote"},
        {"\"tab\there\"", "at byte 5: a control character in a string"},
        {"\"\\x\"", "at byte 3: a bad escape in a string"},
        {"\"\\u12\"", "at byte 4: a short \\u escape"},
        {"\"\\u12G4\"", "a bad \\u escape"},
        {"01", "at byte 2: text after the end of the value"},
        {"1.", "at byte 3: a number without digits"},
        {"nul", "at byte 1: not a JSON value"},
        {"{} {}", "at byte 4: text after the end of the value"},
        {std::string(MaxJsonDepth + 1, '[') + std::string(MaxJsonDepth + 1, ']'), "nested too deeply"},
        {std::string(100000, '['), "nested too deeply"},
    };
    for (const auto& c : cases) {
        JsonValue value;
        const std::string error = ReadJson(c.text, value);
        // Searching for a fragment lets entries without "at byte" match at whatever position.
        // Positions count from 1: in {"a": 1,} the closing brace is byte 9.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text.substr(0, 40) << ": " << error;
    }
    JsonValue deepest;
    // Exactly MaxJsonDepth levels still pass; the table above refuses one more.
    EXPECT_EQ(ReadJson(std::string(MaxJsonDepth, '[') + std::string(MaxJsonDepth, ']'), deepest), "");
}
