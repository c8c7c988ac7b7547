#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "export/export_list.h"

// "tarvell.json", the list another board imports:
//   {"board": "..." or null, "generated": "2027-01-03T21:50:00Z",
//    "entries": [{"name", "phone", "speed", "software", "comments",
//                 "enteredBy", "address": {"scheme", "host", "port"} or null,
//                 "check": {"lastAnswer", "lastAttempt", "failingSince",
//                           "failure", "banner"} or null}, ...]}
// in UTF-8, each text without its trailing blanks, one entry a line; times
// are ISO 8601 in UTC, null for never.
// tarvdump(1) documents the schema.
std::string BuildJsonList(const ExportList& list, const RowProgress& beforeRow);

// text (UTF-8) as a JSON string, quotes included: ", \ and the control
// characters escaped.
std::string JsonString(std::string_view text);
// A time as ISO 8601 in UTC, to the second: "2027-01-03T21:50:00Z".
std::string IsoTime(std::time_t time);
