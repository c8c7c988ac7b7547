/*
 * Turns a JSON text into a tree of JsonValue in one pass, by recursive descent. Value looks at one
 * character to pick the method for that kind, and Array and Object call it again one level deeper
 * for what they hold. The methods share the position at_, which on success is left just past what
 * was read, and error_. A false result means error_ is set, and it is passed straight up, so the
 * first fault ends the parse.
 */
#include "door/json_reader.h"

#include "listfile/cp437.h"

namespace {

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    std::string Parse(JsonValue& value) {
        SkipBlanks();
        if (!Value(value, 0)) return Error();
        SkipBlanks();
        if (at_ < text_.size()) Fail("text after the end of the value");
        return Error();
    }

private:
    bool Fail(const char* what) {
        // Keeps the first message only. at_ counts from 0 and the message from 1, so a fault on
        // the first character reads "at byte 1".
        if (error_.empty()) error_ = "at byte " + std::to_string(at_ + 1) + ": " + what;
        return false;
    }
    std::string Error() const { return error_; }

    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
    }

    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return Fail("not a JSON value");
        at_ += word.size();
        return true;
    }

    bool Value(JsonValue& value, int depth) {
        // The outermost value has depth 0, so 32 arrays may stand inside each other, at depths 0
        // to 31; a value within the innermost would be at 32 and is refused.
        if (depth >= MaxJsonDepth) return Fail("nested too deeply");
        switch (Peek()) {
            case '{': return Object(value, depth);
            case '[': return Array(value, depth);
            case '"': value.kind = JsonValue::Kind::String; return String(value.text);
            case 't': value.kind = JsonValue::Kind::Boolean; value.boolean = true; return Literal("true");
            case 'f': value.kind = JsonValue::Kind::Boolean; return Literal("false");
            case 'n': value.kind = JsonValue::Kind::Null; return Literal("null");
            default: return Number(value);
        }
    }

    bool Digits() {
        const std::size_t start = at_;
        while (Peek() >= '0' && Peek() <= '9') ++at_;
        return at_ > start || Fail("a number without digits");
    }

    bool Number(JsonValue& value) {
        const std::size_t start = at_;
        if (Peek() == '-') ++at_;
        // A leading 0 stands alone: of "01" only the 0 is taken, and the 1 then fails in the
        // caller as stray text.
        if (Peek() == '0') ++at_;
        else if (!(Peek() >= '1' && Peek() <= '9')) return Fail("not a JSON value");
        else Digits();
        if (Peek() == '.' && (++at_, !Digits())) return false;
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!Digits()) return false;
        }
        value.kind = JsonValue::Kind::Number;
        value.text = std::string(text_.substr(start, at_ - start));
        return true;
    }

    bool Hex4(char32_t& code) {
        if (at_ + 4 > text_.size()) return Fail("a short \\u escape");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<char32_t>(c - 'A' + 10);
            else return Fail("a bad \\u escape");
        }
        return true;
    }

    // A \u escape, joining a surrogate pair.
    bool Unicode(std::string& out) {
        char32_t code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t mark = at_;
            at_ += 2;
            char32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else at_ = mark;
        }
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        AppendUtf8(out, code);
        return true;
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        out.clear();
        for (;;) {
            if (AtEnd()) return Fail("a string without its closing quote");
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and be taken for control characters. Stepping back makes the message name the
            // refused byte.
            if (static_cast<unsigned char>(c) < 0x20) return --at_, Fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) return Fail("a string without its closing quote");
            switch (const char e = text_[at_++]) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': if (!Unicode(out)) return false; break;
                default: return --at_, Fail("a bad escape in a string");
            }
        }
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        SkipBlanks();
        // An empty array is settled before the loop, so a ']' after a comma reaches Value instead
        // and "[1,]" is refused.
        if (Peek() == ']') return ++at_, true;
        for (;;) {
            SkipBlanks();
            value.items.emplace_back();
            if (!Value(value.items.back(), depth + 1)) return false;
            SkipBlanks();
            if (Peek() == ']') return ++at_, true;
            if (Peek() != ',') return Fail("an array without ',' or ']'");
            ++at_;
        }
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        SkipBlanks();
        if (Peek() == '}') return ++at_, true;
        for (;;) {
            SkipBlanks();
            // This also refuses a comma before the closing brace, as in {"a":1,}.
            if (Peek() != '"') return Fail("an object member without a quoted name");
            std::string name;
            if (!String(name)) return false;
            SkipBlanks();
            if (Peek() != ':') return Fail("an object member without ':'");
            ++at_;
            SkipBlanks();
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            value.members[name] = std::move(member);
            SkipBlanks();
            if (Peek() == '}') return ++at_, true;
            if (Peek() != ',') return Fail("an object without ',' or '}'");
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

// The result points into this tree, so it must not be used once the tree is changed or gone. A
// value of another kind gives nullptr just as a missing name does.
const JsonValue* JsonValue::Member(const std::string& name) const {
    if (kind != Kind::Object) return nullptr;
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

std::string ReadJson(std::string_view text, JsonValue& value) {
    // Clears what an earlier read left, since Array appends to items and "false" relies on the
    // default of boolean. After a failure value holds the part read so far, so callers must look
    // at the returned text first.
    value = JsonValue{};
    return JsonParser(text).Parse(value);
}
