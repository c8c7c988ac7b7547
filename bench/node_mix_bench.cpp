// Several nodes share one tarvell.dat: each is a process that adds, changes
// and deletes entries at random for a while through ListingFile, as the door
// does. A node changes only its own entries (its number in EnteredBy); the
// others can touch them only by deleting a name they share, and a deletion
// is for good, so a change refused on an entry that is still in the list
// afterwards was refused wrongly. Prints the operations, the refused changes,
// what a check by record number would have refused in the same run, and
// whether the list at the end holds exactly what the nodes wrote.
//
//   node_mix_bench [seconds] [nodes]     (defaults 10 and 8)
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "listfile/listing_file.h"
#include "listfile/listing_record.h"

namespace {

using Clock = std::chrono::steady_clock;

// A node's own entries stay below this, so the list stays a few thousand long.
constexpr std::size_t MaxOwned = 500;
// One new entry in five takes one of a few names every node uses.
constexpr unsigned SharedNameOneIn = 5;
constexpr unsigned SharedNames = 4;
// Between reading an entry and writing its change, as a caller typing it.
constexpr unsigned LongestTypingMicroseconds = 4000;

// Eight nodes through the door for 60 s, measured when a change still
// compared the record at the number it was read from.
constexpr long BaselineRefused = 2890;
constexpr long BaselineWronglyRefused = 1538;

struct OwnedEntry {
    ListingRecord record;  // as its node last wrote it
    int changes = 0;
    bool sharedName = false;
};

struct Counts {
    long adds = 0, changes = 0, moved = 0, deletes = 0, removed = 0;
    long refused = 0, wronglyRefused = 0;
    long vanished = 0;  // entries under their node's own name found gone

    void operator+=(const Counts& other) {
        adds += other.adds, changes += other.changes, moved += other.moved, deletes += other.deletes;
        removed += other.removed, refused += other.refused, wronglyRefused += other.wronglyRefused;
        vanished += other.vanished;
    }
};

// What a node did, in memory the parent reads once the node has ended.
struct NodeReport {
    Counts counts;
    std::size_t ownedCount = 0;
    OwnedEntry owned[MaxOwned];
    char error[256] = {};
};

// PhoneNumber holds the entry's identity: its node and serial number.
std::string Identity(const ListingRecord& record) { return std::string(record.Get(ListingRecord::PhoneNumber)); }

class Node {
public:
    Node(int number, NodeReport& report) : number_(number), report_(report), counts_(report.counts), random_(number) {}

    // Runs the mix until end; false when an operation failed (report_.error says why).
    bool Run(const std::string& path, Clock::time_point end) {
        if (!Check(file_.Open(path))) return false;
        while (Clock::now() < end) {
            const unsigned roll = random_() % 100;
            bool ok;
            if (owned_.empty())
                ok = Add();
            else if (roll < 50)
                ok = owned_.size() < MaxOwned ? Add() : Delete();
            else if (roll < 75)
                ok = Change();
            else
                ok = Delete();
            if (!ok) return false;
        }
        report_.ownedCount = owned_.size();
        std::copy(owned_.begin(), owned_.end(), report_.owned);
        return true;
    }

private:
    bool Check(const ListingOutcome& outcome) {
        if (outcome.status != ListingStatus::Failed) return true;
        std::snprintf(report_.error, sizeof report_.error, "%s", outcome.error.c_str());
        return false;
    }

    bool Add() {
        OwnedEntry entry;
        entry.sharedName = random_() % SharedNameOneIn == 0;
        const std::string serial = std::to_string(++serial_);
        const std::string node = std::to_string(number_);
        entry.record.Set(ListingRecord::BbsName, entry.sharedName
                                                     ? "Shared board " + std::to_string(random_() % SharedNames + 1)
                                                     : "Node " + node + " board " + serial);
        entry.record.Set(ListingRecord::PhoneNumber, node + "-" + serial);
        entry.record.Set(ListingRecord::Comments, "changed 0 times");
        entry.record.Set(ListingRecord::EnteredBy, "Bench node " + node);
        int32_t number = 0;
        if (!Check(file_.Append(entry.record, number))) return false;
        owned_.push_back(entry);
        ++counts_.adds;
        return true;
    }

    // Finds the entry by walking the list, as the door's search does, waits
    // as the caller would, and writes the change over what was read.
    bool Change() {
        const auto pick = owned_.begin() + static_cast<long>(random_() % owned_.size());
        int32_t read = 0;
        if (!Find(pick->record, read)) return false;
        if (read == 0) return Forget(pick);
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % LongestTypingMicroseconds));
        ListingRecord changed = pick->record;
        changed.Set(ListingRecord::Comments, "changed " + std::to_string(pick->changes + 1) + " times");
        int32_t at = read;
        const ListingOutcome outcome = file_.Rewrite(at, pick->record, changed);
        if (!Check(outcome)) return false;
        if (outcome.Ok()) {
            ++counts_.changes;
            if (at != read) ++counts_.moved;
            pick->record = changed;
            ++pick->changes;
            return true;
        }
        ++counts_.refused;
        int32_t still = 0;
        if (!Find(pick->record, still)) return false;
        if (still == 0) return Forget(pick);
        ++counts_.wronglyRefused;
        return true;
    }

    bool Delete() {
        const OwnedEntry& chosen = owned_[random_() % owned_.size()];
        const std::string name(chosen.record.Get(ListingRecord::BbsName));
        const bool sharedName = chosen.sharedName;
        ListingRemoval removal;
        if (!Check(file_.RemoveByName(name, removal))) return false;
        ++counts_.deletes;
        counts_.removed += removal.Removed;
        if (removal.Removed == 0 && !sharedName) ++counts_.vanished;
        std::erase_if(owned_,
                      [&](const OwnedEntry& entry) { return entry.record.Get(ListingRecord::BbsName) == name; });
        return true;
    }

    // The entry is no longer in the list: fair under a shared name, which
    // other nodes delete, and a loss under the node's own.
    bool Forget(std::vector<OwnedEntry>::iterator entry) {
        if (!entry->sharedName) ++counts_.vanished;
        owned_.erase(entry);
        return true;
    }

    // n receives the record number holding wanted, 0 when none does.
    bool Find(const ListingRecord& wanted, int32_t& n) {
        int32_t count = 0;
        if (!Check(file_.Count(count))) return false;
        ListingRecord record;
        for (n = 1; n <= count; ++n) {
            const ListingOutcome outcome = file_.Read(n, record);
            if (!Check(outcome)) return false;
            if (outcome.status == ListingStatus::NoRecord) break;
            if (record == wanted) return true;
        }
        n = 0;
        return true;
    }

    int number_;
    NodeReport& report_;
    Counts& counts_;
    std::minstd_rand random_;
    ListingFile file_;
    std::vector<OwnedEntry> owned_;
    int serial_ = 0;
};

struct ListCheck {
    int32_t entries = 0;
    long lost = 0;     // an entry its node holds is missing or not as last written
    long doubled = 0;  // an identity on more than one record
    long unknown = 0;  // a record no node holds: deleted, yet back
    std::string error;
};

ListCheck CheckList(const std::string& path, const NodeReport* reports, int nodes) {
    ListCheck check;
    ListingFile file;
    std::vector<ListingRecord> records;
    ListingOutcome outcome = file.Open(path, ListingAccess::ReadOnly);
    if (outcome.Ok()) outcome = file.Count(check.entries);
    if (outcome.Ok()) outcome = file.ReadRange(1, check.entries, records);
    if (!outcome.Ok()) {
        check.error = outcome.error;
        return check;
    }
    std::map<std::string, std::vector<const ListingRecord*>> byIdentity;
    for (const ListingRecord& record : records) byIdentity[Identity(record)].push_back(&record);
    long held = 0;
    for (const NodeReport* report = reports; report < reports + nodes; ++report) {
        for (const OwnedEntry* entry = report->owned; entry < report->owned + report->ownedCount; ++entry) {
            const auto found = byIdentity.find(Identity(entry->record));
            if (found == byIdentity.end()) {
                if (!entry->sharedName) ++check.lost;
                continue;
            }
            ++held;
            if (*found->second.front() != entry->record) ++check.lost;
        }
    }
    for (const auto& [identity, copies] : byIdentity)
        if (copies.size() > 1) check.doubled += static_cast<long>(copies.size() - 1);
    check.unknown = static_cast<long>(byIdentity.size()) - held;
    return check;
}

std::string Share(long part, long whole) {
    if (whole == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// Runs the nodes as child processes until end; false when one failed.
bool RunNodes(const std::string& path, NodeReport* reports, int nodes, Clock::time_point end) {
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int i = 0; i < nodes; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            break;
        }
        if (child == 0) _exit(Node(i + 1, reports[i]).Run(path, end) ? 0 : 1);
        children.push_back(child);
    }
    bool ok = static_cast<int>(children.size()) == nodes;
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        if (waitpid(children[i], &status, 0) != children[i] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "node %zu failed: %s\n", i + 1, reports[i].error[0] ? reports[i].error : "it crashed");
            ok = false;
        }
    }
    return ok;
}

void PrintCounts(const Counts& total) {
    std::printf("  adds                 %8ld\n", total.adds);
    std::printf("  changes              %8ld  (%ld of them on an entry a deletion had moved)\n", total.changes,
                total.moved);
    std::printf("  deletes              %8ld  (%ld entries removed)\n", total.deletes, total.removed);
    std::printf("  changes refused      %8ld  (%ld of them wrongly, on entries nobody else had touched: %s)\n",
                total.refused, total.wronglyRefused, Share(total.wronglyRefused, total.refused).c_str());
    // Such a check refuses every moved entry too: at its old number stands another.
    const long byNumber = total.refused + total.moved;
    const long byNumberWrongly = total.wronglyRefused + total.moved;
    std::printf("  a check by record number in this run would have refused %ld, %ld of them wrongly (%s)\n",
                byNumber, byNumberWrongly, Share(byNumberWrongly, byNumber).c_str());
    std::printf("  that check, 8 nodes through the door for 60 s: %ld refused, %ld of them wrongly (%s)\n",
                BaselineRefused, BaselineWronglyRefused, Share(BaselineWronglyRefused, BaselineRefused).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int nodes = argc > 2 ? std::atoi(argv[2]) : 8;
    if (seconds < 1 || nodes < 1 || nodes > 99) {
        std::fputs("usage: node_mix_bench [seconds] [nodes, 1 to 99]\n", stderr);
        return 2;
    }
    void* shared = mmap(nullptr, sizeof(NodeReport) * static_cast<std::size_t>(nodes), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    char directory[] = "/tmp/node_mix_bench.XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(directory) + "/" + ListingFileName;
    auto* reports = static_cast<NodeReport*>(shared);
    for (int i = 0; i < nodes; ++i) new (&reports[i]) NodeReport();

    const bool ran = RunNodes(path, reports, nodes, Clock::now() + std::chrono::seconds(seconds));
    Counts total;
    for (int i = 0; i < nodes; ++i) total += reports[i].counts;
    const ListCheck list = CheckList(path, reports, nodes);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);

    std::printf("%d nodes for %d s on one %s\n", nodes, seconds, ListingFileName);
    PrintCounts(total);
    if (!list.error.empty()) {
        std::fprintf(stderr, "cannot check the list: %s\n", list.error.c_str());
        return 1;
    }
    const long lost = list.lost + total.vanished;
    const bool whole = lost == 0 && list.doubled == 0 && list.unknown == 0;
    std::printf("  the list at the end  %8d entries: %ld lost, %ld doubled, %ld back after deletion: %s\n",
                list.entries, lost, list.doubled, list.unknown, whole ? "as written" : "NOT as written");
    return ran && whole && total.wronglyRefused == 0 ? 0 : 1;
}
