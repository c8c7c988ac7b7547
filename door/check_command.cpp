/*
 * Tries the listed boards that have an address and writes what came of it back to the list.
 * RunCheckCommand drives one pass in a fixed order: options, directory, a read-only read of
 * records and addresses, the probes, then storing, summary and log. Worker threads fill in each
 * Board's result; once they are joined, a single thread merges it into the board's earlier check.
 */
#include "door/check_command.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "door/board_probe.h"
#include "kit/session/call_log.h"
#include "listfile/board_address.h"
#include "listfile/cp437.h"
#include "listfile/listing_addresses.h"
#include "listfile/listing_file.h"
#include "listfile/upper_case.h"

namespace {

constexpr unsigned MostAtOnce = 16;

struct CheckOptions {
    std::string directory = ".";
    bool allowLocal = false;
    std::string log;  // LOG= as given; "" for tarvell.log in the directory
    bool logGiven = false;
};

// Reads from argv[0], so argv must start past the program name. A repeated LOG= replaces the one
// before, but a second directory is refused, as is any other word starting with a dash.
bool ReadOptions(int argc, char** argv, CheckOptions& options) {
    bool directoryGiven = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--private") {
            options.allowLocal = true;
        } else if (UpperCase(argument.substr(0, 4)) == "LOG=") {
            options.log = argument.substr(4);
            options.logGiven = true;
        } else if (argument.starts_with('-') || directoryGiven) {
            std::fprintf(stderr, "tarvell: --check takes a directory, --private and LOG= only, not %s\n", argv[i]);
            return false;
        } else {
            options.directory = argument;
            directoryGiven = true;
        }
    }
    return true;
}

// One board to check: its entry and stored address, and what the check found.
struct Board {
    StoredAddress stored;
    ProbeResult result;
};

std::string NameOf(const ListingRecord& record) {
    std::string_view name = record.Get(ListingRecord::BbsName);
    // For a name of blanks only the search gives npos, and npos + 1 wraps to 0, so the name
    // becomes empty.
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    std::string shown;
    for (const char c : name) AppendCp437AsUtf8(shown, static_cast<unsigned char>(c));
    return shown;
}

std::string ReportLine(const Board& board) {
    std::string line = std::to_string(board.stored.position) + " " + NameOf(board.stored.record) + ", " +
                       board.stored.address + ": ";
    const ProbeResult& result = board.result;
    if (result.answered) return line + "answered" + (result.banner.empty() ? "" : " \"" + result.banner + "\"");
    line += result.failure;
    return result.detail.empty() ? line : line + " (" + result.detail + ")";
}

// Probes every board, at most MostAtOnce at a time, printing each line as its board is done.
void ProbeAll(std::vector<Board>& boards, bool allowLocal) {
    // next++ hands each index to one worker, so results are written without the lock; the vector
    // must not grow meanwhile. With 3 boards, 3 workers start, and each stops on drawing an index
    // of 3 or more.
    std::atomic<std::size_t> next{0};
    std::mutex printing;
    auto work = [&] {
        for (std::size_t i = next++; i < boards.size(); i = next++) {
            BoardAddress address;
            // Only well-formed addresses are ever read from the address file.
            (void)ParseBoardAddress(boards[i].stored.address, address);
            boards[i].result = ProbeBoard(address, allowLocal);
            // Held over the print and the flush, so lines stay whole; they come in the order the
            // probes end, not in list order.
            const std::lock_guard<std::mutex> lock(printing);
            std::printf("%s\n", ReportLine(boards[i]).c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(MostAtOnce, boards.size());
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
    // The workers hold references to the locals above, so all must be joined before the function
    // returns.
    for (std::thread& worker : workers) worker.join();
}

// The stored check after this attempt, made at now. An address not dialled
// was not attempted: only the reason is kept, for the exports to tell.
AddressCheck NextCheck(const AddressCheck& before, const ProbeResult& result, int64_t now) {
    AddressCheck check = before;
    if (result.failure == CheckFailure::NotContacted) {
        check.failure = result.failure;
        return check;
    }
    check.lastAttempt = now;
    check.failure = result.answered ? "" : result.failure;
    // failingSince marks the start of a run of failures, 0 meaning none. Failures at 100 and 200
    // leave it at 100; an answer at 300 sets it to 0 and lastAnswer to 300. A failure keeps the
    // earlier banner.
    if (result.answered) {
        check.lastAnswer = now;
        check.failingSince = 0;
        check.banner = result.banner;
    } else if (check.failingSince == 0) {
        check.failingSince = now;
    }
    return check;
}

std::string Summary(const std::vector<Board>& boards) {
    int answered = 0, silent = 0, notContacted = 0;
    for (const Board& board : boards) {
        // A board falls in just one group, so the counts add up to the total: of 5 boards, 3
        // answered and 1 not contacted leave 1 silent.
        if (board.result.answered) ++answered;
        else if (board.result.failure == CheckFailure::NotContacted) ++notContacted;
        else ++silent;
    }
    return std::to_string(boards.size()) + (boards.size() == 1 ? " board" : " boards") + " checked: " +
           std::to_string(answered) + " answered, " + std::to_string(silent) + " did not answer, " +
           std::to_string(notContacted) + " not contacted";
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tarvell: %s\n", message.c_str());
    return 1;
}

}  // namespace

int RunCheckCommand(int argc, char** argv) {
    CheckOptions options;
    if (!ReadOptions(argc, argv, options)) return 1;
    const std::string& directory = options.directory;
    const std::string listPath = directory + (directory.ends_with('/') ? "" : "/") + ListingFileName;
    struct stat st {};
    // A missing list file is let through further down, so a mistyped directory has to be caught
    // here or it would pass for a board without a list.
    if (stat(directory.c_str(), &st) == -1 || !S_ISDIR(st.st_mode))
        return Fail("--check: " + directory + " is not a directory");
    std::vector<ListingRecord> records;
    std::vector<StoredAddress> addresses;
    ListingFile list;
    // A board whose callers have added nothing yet has no list: nothing to check.
    ListingOutcome outcome = list.Open(listPath, ListingAccess::ReadOnly);
    int32_t count = 0;
    if (outcome.Ok()) outcome = list.Count(count);
    if (outcome.Ok()) outcome = list.ReadRange(1, count, records);
    if (outcome.Ok()) outcome = ReadListAddresses(listPath, records, addresses);
    if (!outcome.Ok() && outcome.errorNumber != ENOENT) return Fail(outcome.error);

    std::vector<Board> boards;
    // Entries without an address are left out, so the summary's total is not the length of the
    // list.
    for (const StoredAddress& stored : addresses)
        if (!stored.address.empty()) boards.push_back({stored, {}});
    ProbeAll(boards, options.allowLocal);

    const int64_t now = time(nullptr);
    std::vector<StoredAddress> checked;
    for (const Board& board : boards) {
        checked.push_back(board.stored);
        checked.back().check = NextCheck(board.stored.check, board.result, now);
    }
    // The list is reopened without ReadOnly only when there is something to store. A failure here
    // returns before the summary is printed or logged, though the boards' own lines are already
    // out.
    if (!checked.empty()) {
        outcome = list.Open(listPath);
        if (outcome.Ok()) outcome = list.RecordChecks(checked);
        if (!outcome.Ok()) return Fail("the results were not stored: " + outcome.error);
    }
    const std::string summary = Summary(boards);
    std::printf("%s\n", summary.c_str());
    const std::string problem = ChooseCallLog(options.logGiven ? options.log : directory + "/tarvell.log");
    // A log problem is reported but leaves the exit status alone; from here on that depends only
    // on flushing standard output.
    if (!problem.empty()) std::fprintf(stderr, "tarvell: %s\n", problem.c_str());
    LogEvent("check of " + listPath + ": " + summary);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
