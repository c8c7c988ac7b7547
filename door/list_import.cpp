/*
 * Turns shared entries into list records and appends the ones that are new. ImportEntries builds
 * all the records first, then hands AppendChosen a callback that compares them with the list's
 * current contents and picks what to write. The same pass fills the counts, which ImportSummary
 * puts into words.
 */
#include "door/list_import.h"

#include <set>
#include <string_view>

namespace {

// The name comes padded to its full width, so the "@" or "#" stands at the same place in each key,
// and an entry with an address never matches one identified by its phone number.
std::string BoardKey(const ListingRecord& record, const std::string& address) {
    const std::string name(record.Get(ListingRecord::BbsName));
    if (!address.empty()) return name + "@" + address;
    return name + "#" + std::string(record.Get(ListingRecord::PhoneNumber));
}

bool Unnamed(const ListingRecord& record) {
    return record.Get(ListingRecord::BbsName).find_first_not_of(' ') == std::string_view::npos;
}

// A zero count leaves no trace, and the comma goes in only once out holds an earlier reason.
void AppendReason(int n, const char* reason, std::string& out) {
    if (n == 0) return;
    out += out.empty() ? "" : ", ";
    out += std::to_string(n) + " " + reason;
}

}  // namespace

StoredAddress RecordOf(const SharedEntry& entry, const std::string& sysop) {
    StoredAddress stored;
    stored.address = entry.address;
    stored.check = entry.check;
    ListingRecord& record = stored.record;
    record.Set(ListingRecord::BbsName, entry.name);
    record.Set(ListingRecord::PhoneNumber, entry.phone);
    record.Set(ListingRecord::MaxBaud, entry.speed);
    record.Set(ListingRecord::Software, entry.software);
    record.Set(ListingRecord::Comments, entry.comments);
    record.Set(ListingRecord::EnteredBy, entry.enteredBy.empty() ? sysop : entry.enteredBy);
    return stored;
}

ListingOutcome ImportEntries(ListingFile& list, const std::vector<SharedEntry>& entries, const std::string& sysop,
                             ImportCounts& counts) {
    std::vector<StoredAddress> records;
    // Keys are later taken from these cut records, so two names that differ only after character
    // 25 count as the same name.
    for (const SharedEntry& entry : entries) records.push_back(RecordOf(entry, sysop));
    const ListingChoice choose = [&](const std::vector<ListingRecord>& current,
                                     const std::vector<StoredAddress>& addresses) {
        // Clears the whole struct, notInternet and badAddress included, so a caller has to fill
        // those two in after the import.
        counts = ImportCounts{};
        std::set<std::string> listed;
        // current and addresses run in parallel: index i is the same entry in both.
        for (std::size_t i = 0; i < current.size(); ++i) listed.insert(BoardKey(current[i], addresses[i].address));
        std::set<std::string> taken;
        std::vector<StoredAddress> chosen;
        for (const StoredAddress& entry : records) {
            const std::string key = BoardKey(entry.record, entry.address);
            // The order decides the count. A board already listed that also stands twice in the
            // file adds 2 to alreadyListed and nothing to repeated.
            if (Unnamed(entry.record)) ++counts.unnamed;
            else if (listed.count(key) != 0) ++counts.alreadyListed;
            else if (!taken.insert(key).second) ++counts.repeated;
            else chosen.push_back(entry);
        }
        counts.added = static_cast<int>(chosen.size());
        return chosen;
    };
    int32_t first = 0, added = 0;
    ListingOutcome outcome = list.AppendChosen(choose, first, added);
    counts.added = added;  // records written, even when their addresses then failed
    return outcome;
}

std::string ImportSummary(const ImportCounts& counts) {
    std::string reasons;
    AppendReason(counts.alreadyListed, "already in the list", reasons);
    AppendReason(counts.repeated, "repeated in the file", reasons);
    AppendReason(counts.unnamed, "without a name", reasons);
    AppendReason(counts.notInternet, "not reached over the internet", reasons);
    AppendReason(counts.badAddress, "with an address that is none", reasons);
    // Each counter given to AppendReason must be in this sum too, or the total and the reasons in
    // brackets disagree.
    const int skipped = counts.alreadyListed + counts.repeated + counts.unnamed + counts.notInternet + counts.badAddress;
    std::string summary = "added " + std::to_string(counts.added) + (counts.added == 1 ? " board" : " boards");
    summary += ", skipped " + std::to_string(skipped);
    if (skipped > 0) summary += " (" + reasons + ")";
    return summary;
}
