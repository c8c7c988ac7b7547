#include "door/list_import.h"

#include <set>
#include <string_view>

namespace {

std::string BoardKey(const ListingRecord& record) {
    return std::string(record.Get(ListingRecord::BbsName)) + std::string(record.Get(ListingRecord::PhoneNumber));
}

bool Unnamed(const ListingRecord& record) {
    return record.Get(ListingRecord::BbsName).find_first_not_of(' ') == std::string_view::npos;
}

void AppendReason(int n, const char* reason, std::string& out) {
    if (n == 0) return;
    out += out.empty() ? "" : ", ";
    out += std::to_string(n) + " " + reason;
}

}  // namespace

ListingRecord RecordOf(const SharedEntry& entry, const std::string& sysop) {
    ListingRecord record;
    record.Set(ListingRecord::BbsName, entry.name);
    record.Set(ListingRecord::PhoneNumber, entry.phone);
    record.Set(ListingRecord::MaxBaud, entry.speed);
    record.Set(ListingRecord::Software, entry.software);
    record.Set(ListingRecord::Comments, entry.comments);
    record.Set(ListingRecord::EnteredBy, entry.enteredBy.empty() ? sysop : entry.enteredBy);
    return record;
}

ListingOutcome ImportEntries(ListingFile& list, const std::vector<SharedEntry>& entries, const std::string& sysop,
                             ImportCounts& counts) {
    std::vector<ListingRecord> records;
    for (const SharedEntry& entry : entries) records.push_back(RecordOf(entry, sysop));
    const ListingChoice choose = [&](const std::vector<ListingRecord>& current) {
        counts = ImportCounts{};
        std::set<std::string> listed;
        for (const ListingRecord& record : current) listed.insert(BoardKey(record));
        std::set<std::string> taken;
        std::vector<ListingRecord> chosen;
        for (const ListingRecord& record : records) {
            const std::string key = BoardKey(record);
            if (Unnamed(record)) ++counts.unnamed;
            else if (listed.count(key) != 0) ++counts.alreadyListed;
            else if (!taken.insert(key).second) ++counts.repeated;
            else chosen.push_back(record);
        }
        counts.added = static_cast<int>(chosen.size());
        return chosen;
    };
    int32_t first = 0, added = 0;
    ListingOutcome outcome = list.AppendChosen(choose, first, added);
    if (!outcome.Ok()) counts.added = 0;
    return outcome;
}

std::string ImportSummary(const ImportCounts& counts) {
    std::string reasons;
    AppendReason(counts.alreadyListed, "already in the list", reasons);
    AppendReason(counts.repeated, "repeated in the file", reasons);
    AppendReason(counts.unnamed, "without a name", reasons);
    AppendReason(counts.notInternet, "not reached over the internet", reasons);
    const int skipped = counts.alreadyListed + counts.repeated + counts.unnamed + counts.notInternet;
    std::string summary = "added " + std::to_string(counts.added) + (counts.added == 1 ? " board" : " boards");
    summary += ", skipped " + std::to_string(skipped);
    if (skipped > 0) summary += " (" + reasons + ")";
    return summary;
}
