/*
 * Builds the page as one string: fixed blocks of markup with the title and the table rows between
 * them. Text from the list is escaped by whoever passes it on, since AppendCell adds what it gets
 * unchanged. BuildHtmlPage sets the order of the blocks, and each block closes what an earlier one
 * left open.
 */
#include "export/html_page.h"

#include "export/json_list.h"
#include "listfile/cp437_text.h"

namespace {

// The ANSI file's colours with its bold on: bright green names, white
// numbers, yellow speeds, red software, cyan comments, blue rules.
constexpr std::string_view Head =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>";

// Starts by closing the title element that Head leaves open, so only the title text may come
// between the two.
constexpr std::string_view Style =
    "</title>\n"
    "<style>\n"
    "body { background: #000; color: #aaa; font-family: \"DejaVu Sans Mono\", monospace; margin: 1em; }\n"
    "h1 { color: #fff; font-size: 1.3em; }\n"
    "table { border-collapse: collapse; }\n"
    "th { color: #fff; text-align: left; border-bottom: 2px solid #55f; padding: 0.2em 0.6em; }\n"
    "td { padding: 0.2em 0.6em; border-bottom: 1px solid #005; vertical-align: top; }\n"
    "a { color: inherit; }\n"
    ".name { color: #5f5; } .address, .phone { color: #fff; } .speed { color: #ff5; }\n"
    ".software { color: #f55; } .comments { color: #5ff; } .by, .answered { color: #aaa; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

// The eight headings stand in the order in which AppendRow adds its cells; a change to one needs
// the same change in the other.
constexpr std::string_view TableHead =
    "<table>\n"
    "<thead><tr><th>Name</th><th>Address</th><th>Phone</th><th>Speed</th><th>Software</th>"
    "<th>Comments</th><th>Added by</th><th>Last answered</th></tr></thead>\n"
    "<tbody>\n";

constexpr std::string_view Tail =
    "</tbody>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// html must already be escaped: it is not escaped here because the address cell holds a link. cls
// is one of the class names in Style.
void AppendCell(std::string_view cls, std::string_view html, std::string& out) {
    out += "<td class=\"";
    out += cls;
    out += "\">";
    out += html;
    out += "</td>";
}

// A telnet or ssh address is a link a browser hands to the caller's terminal.
std::string AddressHtml(const ExportEntry& item) {
    // The empty text still becomes a cell, so the columns after it stay under their headings.
    if (!item.address) return {};
    const std::string shown = HtmlEscaped(AddressText(*item.address));
    if (item.address->scheme == AddressScheme::Rlogin) return shown;
    // The URL is escaped as well, because a quote in the host would otherwise end the href
    // attribute.
    return "<a href=\"" + HtmlEscaped(AddressUrl(*item.address)) + "\">" + shown + "</a>";
}

// The day it last answered; "never" when checked but never answered.
std::string LastAnswered(const ExportEntry& item) {
    // An address not yet checked gets an empty cell, which keeps it apart from "never".
    if (!item.address || item.check.lastAttempt == 0) return {};
    if (item.check.lastAnswer == 0) return "never";
    // The first 10 characters are the year, month and day, so the day shown is the one in UTC.
    return IsoTime(item.check.lastAnswer).substr(0, 10);
}

void AppendRow(const ExportEntry& item, std::string& out) {
    const ListingRecord& entry = item.record;
    out += "<tr>";
    AppendCell("name", HtmlEscaped(FieldUtf8(entry, ListingRecord::BbsName)), out);
    AppendCell("address", AddressHtml(item), out);
    AppendCell("phone", HtmlEscaped(FieldUtf8(entry, ListingRecord::PhoneNumber)), out);
    AppendCell("speed", HtmlEscaped(FieldUtf8(entry, ListingRecord::MaxBaud)), out);
    AppendCell("software", HtmlEscaped(FieldUtf8(entry, ListingRecord::Software)), out);
    AppendCell("comments", HtmlEscaped(FieldUtf8(entry, ListingRecord::Comments)), out);
    AppendCell("by", HtmlEscaped(FieldUtf8(entry, ListingRecord::EnteredBy)), out);
    AppendCell("answered", HtmlEscaped(LastAnswered(item)), out);
    out += "</tr>\n";
}

}  // namespace

// Works byte by byte, which suits UTF-8 because the bytes of its longer characters are all 0x80 or
// above and match no case. Each text must pass through once only: a second pass would turn the &
// of a reference into another reference.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // The numeric form is used since older HTML does not define a name for the apostrophe.
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string BuildHtmlPage(const ExportList& list, const RowProgress& beforeRow) {
    const std::string title = list.board.empty() ? "BBS List" : "BBS List of " + Cp437ToUtf8(list.board);
    std::string out;
    // An estimate that saves reallocations, not a limit: 100 entries reserve 42048 bytes, and
    // longer rows still make the string grow.
    out.reserve(2048 + list.entries.size() * 400);
    out += Head;
    out += HtmlEscaped(title);
    out += Style;
    out += "<h1>" + HtmlEscaped(title) + "</h1>\n";
    out += TableHead;
    for (const ExportEntry& entry : list.entries) {
        // Called without a check, and an empty std::function throws when called, so the caller has
        // to pass a real one.
        beforeRow();
        AppendRow(entry, out);
    }
    out += Tail;
    return out;
}
