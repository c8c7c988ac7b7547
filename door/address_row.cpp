/*
 * Turns an entry's stored check into wording and a colour, and prints them after the address. The
 * result is worked out first, because its length decides how much of the address fits.
 */
#include "door/address_row.h"

#include <time.h>

#include "kit/terminal/output.h"

namespace {

constexpr int64_t RedAfterSeconds = 30 * 24 * 60 * 60;
constexpr std::size_t RowWidth = 78;
constexpr const char* Indent = "  ";
constexpr const char* Gap = "  ";

// The board's local day, as 2027-01-02.
std::string Day(int64_t seconds) {
    const auto time = static_cast<time_t>(seconds);
    struct tm local {};
    char text[16];
    if (localtime_r(&time, &local) == nullptr || strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) return "?";
    return text;
}

}  // namespace

std::string CheckResultText(const AddressCheck& check, bool& red) {
    red = false;
    if (check.lastAttempt == 0) return {};
    if (check.failure.empty()) return "answered " + Day(check.lastAnswer);
    const int64_t since = check.lastAnswer != 0 ? check.lastAnswer : check.failingSince;
    // With no date to count from, the row is red at once. The span ends at the last attempt, not
    // today: an answer on day 1 and an attempt on day 31 make 30 days, red.
    red = since == 0 || check.lastAttempt - since >= RedAfterSeconds;
    if (!red && check.lastAnswer != 0) return "answered " + Day(check.lastAnswer);
    return "no answer since " + Day(since != 0 ? since : check.lastAttempt);
}

void ShowAddressRow(const StoredAddress& address) {
    bool red = false;
    const std::string result = CheckResultText(address.check, red);
    // "answered 2027-01-02" takes 19 characters, leaving 78 - 2 - 2 - 19 = 55; a longer address
    // keeps 52 and gets "...".
    const std::size_t room = RowWidth - std::string(Indent).size() - (result.empty() ? 0 : std::string(Gap).size() + result.size());
    std::string shown = address.address;
    if (shown.size() > room) shown = shown.substr(0, room - 3) + "...";
    if (result.empty()) {
        PrintText(Indent + shown, 0, 1, 3);
        return;
    }
    PrintText(Indent + shown + Gap, 0, 0, 3);
    PrintText(result, 0, 1, red ? 12 : 2);
}
