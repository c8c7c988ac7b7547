/*
 * Writes one call-log line for a stored change, with the name's padding removed.
 */
#include "door/list_change_log.h"

#include <string>

#include "door/door_state.h"
#include "kit/session/call_log.h"

void LogListChange(const char* action, std::string_view boardName) {
    const auto last = boardName.find_last_not_of(' ');
    // A name of nothing but blanks gives npos and is logged as empty.
    const std::string_view name = boardName.substr(0, last == std::string_view::npos ? 0 : last + 1);
    LogEvent(CallerName + " " + action + " \"" + std::string(name) + "\"");
}
