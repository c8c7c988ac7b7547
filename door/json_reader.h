#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A JSON text (RFC 8259) read into a tree, for the lists other boards
// share. Strings are UTF-8 with their escapes resolved (a lone surrogate
// becomes U+FFFD); numbers are kept as their text. Nesting deeper than
// MaxJsonDepth is refused, so that no file can exhaust the stack, and so is
// anything after the value. No exceptions: ReadJson says what is wrong and
// where.
inline constexpr int MaxJsonDepth = 32;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a String's contents, a Number's digits
    std::vector<JsonValue> items;
    // An Object's members; a repeated name keeps its last value.
    std::map<std::string, JsonValue> members;

    // The member name of an Object, or nullptr.
    const JsonValue* Member(const std::string& name) const;
};

// Empty on success; otherwise "at byte N: what is wrong".
std::string ReadJson(std::string_view text, JsonValue& value);
