#include "door/list_change_log.h"

#include <string>

#include "door/door_state.h"
#include "kit/session/call_log.h"
#include "listfile/cp437.h"

namespace {

// The list holds code page 437; the log holds UTF-8 (controls stay what
// they are, for the log to show as "?").
std::string Utf8FromList(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) converted += c;
        else AppendCp437AsUtf8(converted, static_cast<unsigned char>(c));
    }
    return converted;
}

}  // namespace

void LogListChange(const char* action, std::string_view boardName) {
    const auto last = boardName.find_last_not_of(' ');
    const std::string_view name = boardName.substr(0, last == std::string_view::npos ? 0 : last + 1);
    LogEvent(CallerName + " " + action + " \"" + Utf8FromList(name) + "\"");
}
