#include "kit/session/command_line.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "listfile/upper_case.h"

namespace {

// The command line as typed and its upper-cased twin of the same length:
// options are found in the twin, names are taken from the typed text, and
// every cut is made in both.
class Tail {
public:
    explicit Tail(const std::string& typed) : typed_(typed), upper_(UpperCase(typed)) {}

    std::size_t Find(std::string_view option) const { return upper_.find(option); }

    void Cut(std::size_t at, std::size_t count) {
        typed_.erase(at, count);
        upper_.erase(at, count);
    }

    // The word starting at `at`, up to the next blank or the end; it is cut
    // out together with that blank.
    std::string TakeWord(std::size_t at, bool keepCase) {
        const std::size_t blank = upper_.find(' ', at);
        const std::size_t end = blank == std::string::npos ? upper_.size() : blank;
        std::string word = (keepCase ? typed_ : upper_).substr(at, end - at);
        Cut(at, blank == std::string::npos ? end - at : end - at + 1);
        return word;
    }

    // Looks for the option and cuts it out; true when it was there.
    bool TakeFlag(std::string_view option) {
        const std::size_t at = Find(option);
        if (at == std::string::npos) return false;
        Cut(at, option.size());
        return true;
    }

    void DropLeadingBlanks() {
        const std::size_t first = upper_.find_first_not_of(' ');
        Cut(0, first == std::string::npos ? upper_.size() : first);
    }

    // Where the blank-separated word starts, or npos.
    std::size_t FindWord(std::string_view word) const {
        for (std::size_t at = upper_.find(word); at != std::string::npos; at = upper_.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if ((at == 0 || upper_[at - 1] == ' ') && (end == upper_.size() || upper_[end] == ' ')) return at;
        }
        return std::string::npos;
    }

    // Whether a word (not a blank, not the end) begins at `at`.
    bool WordStartsAt(std::size_t at) const { return at < upper_.size() && upper_[at] != ' '; }

    // Where the next word opening with a dash starts, or npos.
    std::size_t FindDashWord() const {
        for (std::size_t at = upper_.find('-'); at != std::string::npos; at = upper_.find('-', at + 1))
            if (at == 0 || upper_[at - 1] == ' ') return at;
        return std::string::npos;
    }

    // The words left, as typed.
    std::vector<std::string> Words() const {
        std::vector<std::string> words;
        for (std::size_t at = 0; at < typed_.size();) {
            const std::size_t end = std::min(typed_.find(' ', at), typed_.size());
            if (end > at) words.push_back(typed_.substr(at, end - at));
            at = end + 1;
        }
        return words;
    }

    // The first word with the blank that ended it, cut from the tail.
    std::string TakeFirstWord() {
        const std::size_t blank = upper_.find(' ');
        const std::size_t length = blank == std::string::npos ? upper_.size() : blank + 1;
        std::string word = typed_.substr(0, length);
        Cut(0, length);
        return word;
    }

private:
    std::string typed_;
    std::string upper_;
};

int32_t LeadingNumber(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// "-D file": the option and the word behind it, both cut; false (and
// nothing cut) when either is missing.
bool TakeOptionAndWord(Tail& tail, std::string_view option, std::string& value) {
    const std::size_t at = tail.FindWord(option);
    const std::size_t valueAt = at + option.size() + 1;
    if (at == std::string::npos || !tail.WordStartsAt(valueAt)) return false;
    value = tail.TakeWord(valueAt, true);
    tail.Cut(at, option.size() + 1);
    return true;
}

// The short options of other door kits, typed by habit: "-D file" is DROP=,
// "-N n" is NODE= and "-L" is LOCAL. Any other word opening with a dash is
// set aside as unknown, so that none is taken for the configuration file.
void TakeDashOptions(Tail& tail, StartupOptions& options) {
    std::string value;
    if (TakeOptionAndWord(tail, "-D", value) && options.dropPath.empty()) options.dropPath = value;
    if (TakeOptionAndWord(tail, "-N", value) && options.nodeNumber == 0) options.nodeNumber = LeadingNumber(value);
    if (const std::size_t at = tail.FindWord("-L"); at != std::string::npos) {
        tail.TakeWord(at, false);
        options.dropKindOption = "LOCAL";
    }
    for (std::size_t at = tail.FindDashWord(); at != std::string::npos; at = tail.FindDashWord())
        options.ignoredWords.push_back(tail.TakeWord(at, true));
}

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

std::string JoinArguments(int argc, char** argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    return joined;
}

StartupOptions ParseCommandLine(const std::string& commandLine) {
    StartupOptions options;
    Tail tail(commandLine);

    auto takeValue = [&](std::string_view option, bool keepCase) {
        const std::size_t at = tail.Find(option);
        return at == std::string::npos ? std::string() : tail.TakeWord(at, keepCase).substr(option.size());
    };
    options.lineSpec = takeValue("LINE=", true);
    options.dropPath = takeValue("DROP=", true);
    options.logSetting = takeValue("LOG=", true);
    const std::string node = takeValue("NODE=", false);
    options.autoNode = node == "AUTO";
    options.nodeNumber = LeadingNumber(node);
    TakeDashOptions(tail, options);

    tail.DropLeadingBlanks();
    options.firstWord = tail.TakeFirstWord();

    if (const std::size_t at = tail.Find("IRQ="); at != std::string::npos)
        options.irqText = tail.TakeWord(at, false);
    if (const std::size_t at = tail.Find("ADDR=&H"); at != std::string::npos)
        options.addrText = tail.TakeWord(at, false);
    options.ps2 = tail.TakeFlag("PS2");
    if (const std::size_t at = tail.Find("LOCKED:"); at != std::string::npos)
        options.lockedBaud = LeadingNumber(tail.TakeWord(at, false).substr(7));

    // Handled in this order; the last one found wins.
    for (const char* kind : {"LOCAL", "PCB121", "PCB122", "DOORSYS", "RBBS", "WILDCAT", "DOOR32"})
        if (tail.TakeFlag(kind)) options.dropKindOption = kind;

    options.network = tail.TakeFlag("NETWORK");
    // NOTELNET holds TELNET within it, so it is cut out first.
    options.noTelnet = tail.TakeFlag("NOTELNET");
    options.telnet = tail.TakeFlag("TELNET");
    options.utf8 = tail.TakeFlag("UTF8");
    options.cp437 = tail.TakeFlag("CP437");
    options.watch = tail.TakeFlag("WATCH");
    for (std::string& word : tail.Words()) options.ignoredWords.push_back(std::move(word));
    return options;
}

std::string DropKindFromPath(const std::string& dropFilePath) {
    // Boards on Linux write lower-case names such as "door.sys", so the
    // endings are compared without regard to letter case.
    const std::string name = UpperCase(dropFilePath);
    std::string kind = "PCB14";
    if (EndsWith(name, "PCBOARD.SYS")) kind = "PCB14";
    if (EndsWith(name, "DOOR.SYS")) kind = "DOORSYS";
    if (EndsWith(name, "DOOR32.SYS")) kind = "DOOR32";
    if (EndsWith(name, "CALLINFO.BBS")) kind = "WILDCAT";
    if (name.find("DORINFO") != std::string::npos) kind = "RBBS";
    return kind;
}
