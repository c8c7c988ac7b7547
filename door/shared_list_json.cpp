/*
 * Turns the JSON form of a shared list into entries. ReadTarvellJson parses the whole text, then
 * passes each item of "entries" to ReadEntry, which leaves the address to ReadAddress and the
 * check to ReadCheck. These readers return an empty string on success or a reason that ends the
 * whole read. An address of the right shape that cannot be used is no such error: it leaves the
 * entry's address empty, and the entry is counted instead of listed.
 */
#include <cstdlib>
#include <ctime>

#include "door/json_reader.h"
#include "door/shared_list.h"
#include "listfile/cp437_text.h"

namespace {

// Ties a JSON key to the entry's field through a member pointer, so one loop in ReadEntry reads
// and checks all the texts alike.
struct TextMember {
    const char* key;
    std::string SharedEntry::*field;
};

constexpr TextMember Texts[] = {
    {"name", &SharedEntry::name},         {"phone", &SharedEntry::phone},
    {"speed", &SharedEntry::speed},       {"software", &SharedEntry::software},
    {"comments", &SharedEntry::comments}, {"enteredBy", &SharedEntry::enteredBy},
};

// The longest failure or banner kept from another board's checks.
constexpr std::size_t LongestCheckText = 60;

bool Present(const JsonValue* value) { return value != nullptr && value->kind != JsonValue::Kind::Null; }

// A text of a check, as one line of code page 437 without control characters.
std::string CheckText(const std::string& utf8) {
    std::string text;
    // The limit is tested after the conversion, so it counts code page 437 bytes, one per
    // character, and dropped control characters use none of it.
    for (char c : Utf8ToCp437(utf8))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && text.size() < LongestCheckText) text += c;
    return text;
}

// "2027-01-03T21:50:00Z" as seconds since 1970; false for any other form.
bool ReadIsoTime(const std::string& text, int64_t& seconds) {
    std::tm utc{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    // strptime stops at the first character it did not need, so text left after the "Z" refuses
    // the time as well.
    if (end == nullptr || *end != '\0') return false;
    // timegm takes the fields as UTC; mktime would shift the time by this host's time zone.
    seconds = static_cast<int64_t>(timegm(&utc));
    return true;
}

std::string ReadAddress(const JsonValue& value, const std::string& where, SharedEntry& entry) {
    const JsonValue* scheme = value.Member("scheme");
    const JsonValue* host = value.Member("host");
    const JsonValue* port = value.Member("port");
    if (value.kind != JsonValue::Kind::Object || scheme == nullptr || scheme->kind != JsonValue::Kind::String ||
        host == nullptr || host->kind != JsonValue::Kind::String || port == nullptr ||
        port->kind != JsonValue::Kind::Number)
        return where + ": \"address\" is not a scheme, host and port";
    char* end = nullptr;
    const long number = std::strtol(port->text.c_str(), &end, 10);
    // strtol stops at a fraction or an exponent, so 22.5 leaves ".5" unread. Port 0 is passed
    // then, which SharedAddressText turns into an empty address.
    entry.address = SharedAddressText(scheme->text, host->text, *end == '\0' ? number : 0);
    return {};
}

std::string ReadCheck(const JsonValue& value, const std::string& where, AddressCheck& check) {
    const std::string refused = where + ": \"check\" is not a check's results";
    if (value.kind != JsonValue::Kind::Object) return refused;
    const struct {
        const char* key;
        int64_t AddressCheck::*time;
    } times[] = {{"lastAnswer", &AddressCheck::lastAnswer},
                 {"lastAttempt", &AddressCheck::lastAttempt},
                 {"failingSince", &AddressCheck::failingSince}};
    for (const auto& t : times) {
        const JsonValue* member = value.Member(t.key);
        // An absent or null time keeps the value the AddressCheck started with; only a member that
        // is there must be a well-formed time.
        if (!Present(member)) continue;
        if (member->kind != JsonValue::Kind::String || !ReadIsoTime(member->text, check.*t.time)) return refused;
    }
    const struct {
        const char* key;
        std::string AddressCheck::*text;
    } texts[] = {{"failure", &AddressCheck::failure}, {"banner", &AddressCheck::banner}};
    for (const auto& t : texts) {
        const JsonValue* member = value.Member(t.key);
        if (!Present(member)) continue;
        if (member->kind != JsonValue::Kind::String) return refused;
        check.*t.text = CheckText(member->text);
    }
    return {};
}

// A text member, absent or null for none; anything else is not this list.
std::string ReadEntry(const JsonValue& item, std::size_t number, SharedEntry& entry) {
    const std::string where = "entry " + std::to_string(number);
    if (item.kind != JsonValue::Kind::Object) return where + " is not an object";
    for (const TextMember& text : Texts) {
        const JsonValue* value = item.Member(text.key);
        if (!Present(value)) continue;
        if (value->kind != JsonValue::Kind::String) return where + ": \"" + text.key + "\" is not a text";
        entry.*text.field = Utf8ToCp437(value->text);
    }
    const JsonValue* address = item.Member("address");
    if (Present(address)) {
        const std::string error = ReadAddress(*address, where, entry);
        if (!error.empty()) return error;
    }
    const JsonValue* check = item.Member("check");
    // A check belongs to an address: without a usable one it is neither read nor tested for its
    // form.
    if (Present(check) && !entry.address.empty()) return ReadCheck(*check, where, entry.check);
    return {};
}

}  // namespace

std::string ReadTarvellJson(std::string_view bytes, SharedList& list) {
    JsonValue root;
    std::string error = ReadJson(bytes, root);
    if (!error.empty()) return "it is not valid JSON (" + error + ")";
    const JsonValue* entries = root.Member("entries");
    if (entries == nullptr || entries->kind != JsonValue::Kind::Array)
        return "it is JSON but no BBS list: it has no \"entries\" array";
    // Entries read before a bad one are already in the list when the reason is returned, so a
    // caller must go by the returned string, not by whether the list is empty.
    for (std::size_t i = 0; i < entries->items.size(); ++i) {
        SharedEntry entry;
        error = ReadEntry(entries->items[i], i + 1, entry);
        if (!error.empty()) return "it is JSON but no BBS list: " + error;
        // An empty address alone does not tell why: an entry that gave none is kept, while one
        // that gave, say, a "gopher" address is counted as bad and left out.
        const JsonValue* address = entries->items[i].Member("address");
        if (Present(address) && entry.address.empty()) ++list.badAddress;
        else list.entries.push_back(std::move(entry));
    }
    return {};
}
