#include "door/json_reader.h"
#include "door/shared_list.h"
#include "listfile/cp437_text.h"

namespace {

struct TextMember {
    const char* key;
    std::string SharedEntry::*field;
};

constexpr TextMember Texts[] = {
    {"name", &SharedEntry::name},         {"phone", &SharedEntry::phone},
    {"speed", &SharedEntry::speed},       {"software", &SharedEntry::software},
    {"comments", &SharedEntry::comments}, {"enteredBy", &SharedEntry::enteredBy},
};

// A text member, absent or null for none; anything else is not this list.
std::string ReadEntry(const JsonValue& item, std::size_t number, SharedEntry& entry) {
    const std::string where = "entry " + std::to_string(number);
    if (item.kind != JsonValue::Kind::Object) return where + " is not an object";
    for (const TextMember& text : Texts) {
        const JsonValue* value = item.Member(text.key);
        if (value == nullptr || value->kind == JsonValue::Kind::Null) continue;
        if (value->kind != JsonValue::Kind::String) return where + ": \"" + text.key + "\" is not a text";
        entry.*text.field = Utf8ToCp437(value->text);
    }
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
    for (std::size_t i = 0; i < entries->items.size(); ++i) {
        SharedEntry entry;
        error = ReadEntry(entries->items[i], i + 1, entry);
        if (!error.empty()) return "it is JSON but no BBS list: " + error;
        list.entries.push_back(std::move(entry));
    }
    return {};
}
