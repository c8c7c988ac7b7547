// Nodes on several hosts sharing one list, as the several-hosts test and
// benchmark drive them over two mounts of one network volume.
//
//   share_load node PATH NODE SECONDS RACE_AT LOG
//       one node: adds, changes and deletes at random through ListingFile for
//       SECONDS, then joins the same-entry races at RACE_AT (seconds of the
//       system clock), writing each outcome to LOG
//   share_load check LIST LOG... [-- COPY...]
//       compares LIST with the nodes' logs (and each COPY with LIST): prints
//       what was lost, doubled or corrupt and what was refused wrongly; exit 0
//       when nothing was
//   share_load handoff PATH1 PATH2 ROUNDS
//       the time from one host's unlock to the waiting host's lock, median
//
// The first list holds the race entries "Race-1" ... ("v0", entered by
// "setup"). A node's entries are named "N<node>-<serial>"; PhoneNumber holds
// the version "v<n>", raised by one with every change, by any node. Only its
// own node deletes an entry, so a change refused on an entry not deleted is
// true only when another node changed it from the same version.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "listfile/listing_file.h"
#include "listfile/listing_record.h"

namespace {

constexpr int Races = 5;

std::string Trimmed(std::string_view field) {
    std::string text(field);
    return text.erase(text.find_last_not_of(' ') + 1);
}

std::string Name(const ListingRecord& record) { return Trimmed(record.Get(ListingRecord::BbsName)); }

// The version in PhoneNumber; -1 when the field holds none.
long Version(const ListingRecord& record) {
    const std::string phone = Trimmed(record.Get(ListingRecord::PhoneNumber));
    if (phone.size() < 2 || phone[0] != 'v' || phone.find_first_not_of("0123456789", 1) != std::string::npos) return -1;
    return std::strtol(phone.c_str() + 1, nullptr, 10);
}

ListingRecord Versioned(ListingRecord record, long version, int node) {
    record.Set(ListingRecord::PhoneNumber, "v" + std::to_string(version));
    record.Set(ListingRecord::Comments, "changed by node " + std::to_string(node));
    return record;
}

double SystemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SleepUntil(double seconds) {
    const double left = seconds - SystemSeconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

class Node {
public:
    Node(int number, std::ofstream& log) : number_(number), log_(log), random_(static_cast<unsigned>(number)) {}

    bool Run(const std::string& path, double seconds, double raceAt) {
        if (!Check("open", file_.Open(path))) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool ok = true;
        while (ok && std::chrono::steady_clock::now() < end) {
            const unsigned roll = random_() % 100;
            ok = roll < 35 || owned_.empty() ? Add() : roll < 80 ? Change() : Delete();
        }
        for (int race = 1; ok && race <= Races; ++race) ok = Race(race, raceAt + 0.5 * race);
        log_.flush();
        return ok && log_.good();
    }

private:
    bool Check(const char* what, const ListingOutcome& outcome) {
        if (outcome.status != ListingStatus::Failed) return true;
        log_ << "failed " << what << " " << outcome.error << "\n";
        return false;
    }

    bool Add() {
        char name[32];
        std::snprintf(name, sizeof name, "N%d-%06d", number_, ++serial_);
        ListingRecord record;
        record.Set(ListingRecord::BbsName, name);
        record.Set(ListingRecord::EnteredBy, "node " + std::to_string(number_));
        record = Versioned(record, 0, number_);
        int32_t number = 0;
        if (!Check("add", file_.Append(record, number))) return false;
        owned_.push_back(name);
        log_ << "add " << name << "\n";
        return true;
    }

    // Any node's entry, read by its record number as the door's list shows it.
    bool Change() {
        int32_t count = 0;
        if (!Check("count", file_.Count(count))) return false;
        if (count == 0) return true;
        int32_t n = static_cast<int32_t>(random_() % static_cast<unsigned>(count)) + 1;
        ListingRecord read;
        const ListingOutcome outcome = file_.Read(n, read);
        if (!Check("read", outcome) || !outcome.Ok()) return outcome.status != ListingStatus::Failed;
        return Rewrite(read, n, "change");
    }

    bool Rewrite(const ListingRecord& read, int32_t n, const char* what) {
        const long version = Version(read);
        if (version < 0) {
            log_ << "corrupt-read " << n << "\n";
            return true;
        }
        const ListingOutcome outcome = file_.Rewrite(n, read, Versioned(read, version + 1, number_));
        if (!Check(what, outcome)) return false;
        log_ << what << " " << Name(read) << " " << version << " " << (outcome.Ok() ? "ok" : "refused") << "\n";
        return true;
    }

    bool Delete() {
        const auto pick = owned_.begin() + static_cast<long>(random_() % owned_.size());
        ListingRemoval removal;
        if (!Check("delete", file_.RemoveByName(*pick, removal))) return false;
        log_ << "delete " << *pick << " " << removal.Removed << "\n";
        owned_.erase(pick);
        return true;
    }

    // Every node reads the race entry, then all write their change at once.
    bool Race(int race, double at) {
        const std::string name = "Race-" + std::to_string(race);
        int32_t count = 0;
        if (!Check("count", file_.Count(count))) return false;
        ListingRecord read;
        for (int32_t n = 1; n <= count; ++n) {
            const ListingOutcome outcome = file_.Read(n, read);
            if (!Check("read", outcome)) return false;
            if (outcome.Ok() && Name(read) == name) {
                SleepUntil(at);
                return Rewrite(read, n, "race");
            }
        }
        log_ << "failed race " << name << " not found\n";
        return false;
    }

    int number_;
    std::ofstream& log_;
    std::minstd_rand random_;
    ListingFile file_;
    std::vector<std::string> owned_;
    int serial_ = 0;
};

struct EntryHistory {
    bool added = false;
    bool deleted = false;
    std::multiset<long> changedFrom;  // versions a change was saved from
    std::vector<long> refusedFrom;
};

struct Findings {
    long entries = 0, operations = 0, lost = 0, doubled = 0, corrupt = 0, unknown = 0;
    long savedTwice = 0, wrongVersion = 0, refused = 0, wronglyRefused = 0, failures = 0, racesWrong = 0;
    long copiesDiffering = 0;
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ReadLog(const std::string& path, int node, std::map<std::string, EntryHistory>& entries,
             std::map<std::string, std::vector<std::pair<int, bool>>>& races, Findings& findings) {
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) {
        ++findings.operations;
        std::istringstream words(line);
        std::string what, name;
        words >> what;
        if (what == "failed") {
            ++findings.failures;
            std::printf("node %d: %s\n", node, line.c_str());
            continue;
        }
        if (what == "corrupt-read") {
            ++findings.corrupt;
            continue;
        }
        if (what == "race") {
            std::string outcome;
            long version = 0;
            words >> name >> version >> outcome;
            races[name].push_back({node, outcome == "ok"});
            continue;
        }
        words >> name;
        EntryHistory& entry = entries[name];
        if (what == "add") entry.added = true;
        if (what == "delete") {
            long removed = 0;
            words >> removed;
            entry.deleted = true;
            if (removed != 1) ++findings.lost;  // gone before its node deleted it, or there twice
        }
        if (what == "change") {
            long version = 0;
            std::string outcome;
            words >> version >> outcome;
            if (outcome == "ok") entry.changedFrom.insert(version);
            else entry.refusedFrom.push_back(version);
        }
    }
}

// Odd nodes use the first mount, even nodes the second: a race is told on
// both hosts when each has a node that was refused.
void CheckRaces(const std::map<std::string, std::vector<std::pair<int, bool>>>& races, Findings& findings) {
    if (static_cast<int>(races.size()) != Races) ++findings.racesWrong;
    for (const auto& [race, outcomes] : races) {
        int saved = 0;
        bool refusedOdd = false, refusedEven = false;
        for (const auto& [node, ok] : outcomes) {
            saved += ok;
            if (!ok) (node % 2 != 0 ? refusedOdd : refusedEven) = true;
        }
        const bool told = saved == 1 && (outcomes.size() < 3 || (refusedOdd && refusedEven));
        std::printf("%s: %d saved, %zu refused%s\n", race.c_str(), saved, outcomes.size() - static_cast<std::size_t>(saved),
                    told ? "" : "  <- wrong");
        if (!told) ++findings.racesWrong;
    }
}

int CheckCommand(int argc, char** argv) {
    const std::string list = argv[0];
    std::vector<std::string> logs, copies;
    bool inCopies = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") inCopies = true;
        else (inCopies ? copies : logs).push_back(argv[i]);
    }
    Findings findings;
    std::map<std::string, EntryHistory> entries;
    std::map<std::string, std::vector<std::pair<int, bool>>> races;
    for (std::size_t i = 0; i < logs.size(); ++i) ReadLog(logs[i], static_cast<int>(i) + 1, entries, races, findings);
    CheckRaces(races, findings);

    const std::string bytes = FileBytes(list);
    if (bytes.size() % ListingRecord::Size != 0) ++findings.corrupt;
    std::map<std::string, std::vector<long>> inList;  // name: the versions its records hold
    for (std::size_t at = 0; at + ListingRecord::Size <= bytes.size(); at += ListingRecord::Size) {
        ListingRecord record;
        std::copy_n(bytes.data() + at, ListingRecord::Size, record.bytes);
        const std::string name = Name(record);
        const bool race = name.starts_with("Race-");
        const std::string by = Trimmed(record.Get(ListingRecord::EnteredBy));
        if (Version(record) < 0 || (!race && (name.size() < 4 || name[0] != 'N' || by != "node " + name.substr(1, 1))))
            ++findings.corrupt;
        else if (!race)
            inList[name].push_back(Version(record));
        ++findings.entries;
    }
    for (auto& [name, entry] : entries) {
        for (long version : entry.changedFrom)
            if (entry.changedFrom.count(version) > 1) ++findings.savedTwice;  // counted once per copy
        for (long version : entry.refusedFrom) {
            ++findings.refused;
            if (entry.changedFrom.count(version) == 0 && !entry.deleted) ++findings.wronglyRefused;
        }
        const auto found = inList.find(name);
        const std::size_t copiesInList = found == inList.end() ? 0 : found->second.size();
        if (!entry.added) continue;
        if (entry.deleted) {
            if (copiesInList > 0) ++findings.unknown;  // deleted, yet back
            continue;
        }
        if (copiesInList == 0) ++findings.lost;
        if (copiesInList > 1) findings.doubled += static_cast<long>(copiesInList - 1);
        if (copiesInList >= 1 && found->second.front() != static_cast<long>(entry.changedFrom.size())) ++findings.wrongVersion;
    }
    for (const auto& [name, versions] : inList)
        if (entries.count(name) == 0 || !entries[name].added) ++findings.unknown;
    for (const std::string& copy : copies) {
        if (FileBytes(copy) != bytes) {
            ++findings.copiesDiffering;
            std::printf("%s differs from %s\n", copy.c_str(), list.c_str());
        }
    }
    std::printf("%ld operations, %ld entries in the list; lost %ld, doubled %ld, corrupt %ld, deleted yet back %ld, "
                "changes saved twice from one version %ld, entries not at their last version %ld; "
                "refused %ld, wrongly %ld; failed %ld; races told wrongly %ld; copies differing %ld\n",
                findings.operations, findings.entries, findings.lost, findings.doubled, findings.corrupt,
                findings.unknown, findings.savedTwice, findings.wrongVersion, findings.refused, findings.wronglyRefused,
                findings.failures, findings.racesWrong, findings.copiesDiffering);
    const long wrong = findings.lost + findings.doubled + findings.corrupt + findings.unknown + findings.savedTwice +
                       findings.wrongVersion + findings.wronglyRefused + findings.failures + findings.racesWrong +
                       findings.copiesDiffering;
    return wrong == 0 && findings.operations > 0 ? 0 : 1;
}

bool Lock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLKW, &lock) == 0;
}

// Two processes, one per mount, pass the lock back and forth; each notes
// when it let go, and the other when it got hold, on this host's one clock.
// The one that got hold says so and keeps the lock to let go of in the
// next round.
int HandoffCommand(const std::string& first, const std::string& second, int rounds) {
    int pipes[2][2];
    if (pipe(pipes[0]) != 0 || pipe(pipes[1]) != 0) return 1;
    const auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    // The first holder has the lock before the other exists: a child
    // inherits no fcntl lock.
    int fd = open(first.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || !Lock(fd, F_WRLCK)) return 1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return 1;
    const bool isChild = child == 0;
    if (isChild && (close(fd) != 0 || (fd = open(second.c_str(), O_RDWR | O_CLOEXEC)) < 0)) _exit(1);
    const int tell = pipes[isChild ? 1 : 0][1], hear = pipes[isChild ? 0 : 1][0];
    std::vector<double> handoffs;
    for (int round = 0; round < rounds; ++round) {
        const bool mine = (round % 2 == 0) != isChild;
        if (mine) {  // holding: let the other start waiting, then let go
            char ready = 0;
            if (read(hear, &ready, 1) != 1) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the other is in its wait by now
            const double released = now();
            if (!Lock(fd, F_UNLCK) || write(tell, &released, sizeof released) != sizeof released) return 1;
            // Not to take the lock back before the other has it.
            if (read(hear, &ready, 1) != 1) return 1;
        } else {
            const char ready = 'r';
            if (write(tell, &ready, 1) != 1) return 1;
            if (!Lock(fd, F_WRLCK)) return 1;
            const double got = now();
            double released = 0;
            if (write(tell, &ready, 1) != 1 || read(hear, &released, sizeof released) != sizeof released) return 1;
            handoffs.push_back(got - released);
        }
    }
    if (isChild) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    std::sort(handoffs.begin(), handoffs.end());
    if (handoffs.empty()) return 1;
    std::printf("lock hand-off from %s to %s, median of %zu: %.3f ms\n", second.c_str(), first.c_str(), handoffs.size(),
                1000 * handoffs[handoffs.size() / 2]);
    return 0;
}

int Usage() {
    std::fputs("usage: share_load node PATH NODE SECONDS RACE_AT LOG | check LIST LOG... [-- COPY...] | "
               "handoff PATH1 PATH2 ROUNDS\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "node" && argc == 7) {
        std::ofstream log(argv[6]);
        Node node(std::atoi(argv[3]), log);
        return node.Run(argv[2], std::atof(argv[4]), std::atof(argv[5])) ? 0 : 1;
    }
    if (command == "check" && argc >= 4) return CheckCommand(argc - 2, argv + 2);
    if (command == "handoff" && argc == 5) return HandoffCommand(argv[2], argv[3], std::atoi(argv[4]));
    return Usage();
}
