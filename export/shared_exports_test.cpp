/*
 * Checks the JSON list, the web page and the dialing directory, both as bytes and by reading them
 * back with other programs: Python's json and configparser modules, the checker script and
 * headless Chromium. Two fixtures, Tricky and Plain, recur in the tests: Exported writes them as
 * tarvell.dat, runs the export and returns its messages. WriteAddresses adds their addresses and
 * check results, and needs them to be records 1 and 2 of a list already written. Output runs the
 * outside programs. One test goes round the command and calls BuildSynctermList with entries built
 * by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <string>
#include <vector>

#include "export/syncterm_list.h"
#include "listfile/listing_addresses.h"
#include "listfile/listing_file.h"
#include "export/tarvdump_test_support.h"
#include "listfile/listing_test_support.h"

namespace {

const std::string Checker = std::string(SOURCE_DIR) + "/export/testdata/html_check.py";

// Starts from MakeListing's record and overwrites four more fields; an empty text stands for a
// field left blank.
ListingRecord Entry(const std::string& name, const std::string& phone, const std::string& speed,
                    const std::string& software, const std::string& comments, const std::string& by) {
    ListingRecord r = MakeListing(name, phone);
    r.Set(ListingRecord::MaxBaud, speed);
    r.Set(ListingRecord::Software, software);
    r.Set(ListingRecord::Comments, comments);
    r.Set(ListingRecord::EnteredBy, by);
    return r;
}

// A 25-character name of code page 437 letters, box characters, markup and quotes.
const ListingRecord Tricky = Entry("Caf\x82 \xC9\xCD\xBB <&> \"Q's\" Board!", "555-0100", "2400", "MAX",
                                   "\xB0\xB1\xB2 50% off </td> \\o/", "Ada Quill");
// The case of missing values: its empty speed and its address that never answered must come out as
// an empty text or cell, a null time and "never".
const ListingRecord Plain = Entry("Night Owl", "555-0199", "", "TAG", "Late-night chat", "Lou Fennick");

// The list file is its records back to back with no header or separator, so no records give an
// empty file, which is still a valid list.
std::string ListBytes(const std::vector<ListingRecord>& records) {
    std::string bytes;
    for (const ListingRecord& r : records) bytes.append(r.bytes, ListingRecord::Size);
    return bytes;
}

// A command's standard output, and its exit status.
std::string Output(const std::string& command, int& status) {
    // status is written only after the pipe has been opened and closed, so a caller has to start
    // it at a failing value such as -1.
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    // Appending by count rather than as a C string keeps zero bytes in the output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not an exit code: exit 1 would read as 256 if it were compared
    // directly. A command ended by a signal gives -1.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// The answer of the check: 2027-01-02 03:04:05 UTC.
constexpr int64_t Answered = 1798859045;

// Tricky answers at its telnet address, Plain's ssh address never did.
void WriteAddresses(const ScratchDir& dir) {
    // The assertions need a function that returns void, and a failed one leaves only this helper,
    // not the test that called it.
    ListingFile file;
    ASSERT_TRUE(file.Open(dir.File("tarvell.dat")).Ok());
    // Record numbers count from 1. SetAddress gets the number in a variable along with the record
    // itself, so both have to match what the list holds.
    int32_t n = 1;
    ASSERT_TRUE(file.SetAddress(n, Tricky, "bbs.example.org:2323").Ok());
    n = 2;
    ASSERT_TRUE(file.SetAddress(n, Plain, "ssh://[2001:db8::1]").Ok());
    std::vector<StoredAddress> checked(2);
    // The check holds the last answer, the last attempt, the start of the failures, the failure
    // text and the banner. A time of 0 means never: here nothing is failing, and in the next entry
    // there was no answer.
    checked[0] = {1, Tricky, "bbs.example.org:2323", {Answered, Answered, 0, "", "Welcome <to> \"it\""}};
    checked[1] = {2, Plain, "ssh://[2001:db8::1]", {0, Answered, Answered, "refused", ""}};
    ASSERT_TRUE(file.RecordChecks(checked).Ok());
}

// The list goes to disk before its addresses, and both before the run that reads them. A failed
// run is reported with its error text, but the output is still returned, so the caller's own
// checks go on.
std::string Exported(const ScratchDir& dir, const std::string& type, const std::vector<ListingRecord>& records,
                     bool withAddresses = false) {
    WriteBytes(dir.File("tarvell.dat"), ListBytes(records));
    if (withAddresses) WriteAddresses(dir);
    const RunResult run = RunIn(dir, {type});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// A row as the checker prints it: the cells joined by tabs, in UTF-8, with the page's markup
// already decoded. The byte 0x82 of Tricky's name has become é, and the answer's time is cut to
// its date.
const std::string TrickyRow =
    "Café ╔═╗ <&> \"Q's\" Board!\tbbs.example.org:2323\t555-0100\t2400\tMAX\t░▒▓ 50% off </td> \\o/\tAda Quill\t"
    "2027-01-02";
// Two tabs in a row are the empty speed cell.
const std::string PlainRow = "Night Owl\tssh://[2001:db8::1]\t555-0199\t\tTAG\tLate-night chat\tLou Fennick\tnever";
const std::string HeaderRow = "Name\tAddress\tPhone\tSpeed\tSoftware\tComments\tAdded by\tLast answered";

}  // namespace

TEST(SharedExportsTest, JsonHoldsEveryFieldInUtf8WithoutTrailingBlanks) {
    ScratchDir dir;
    // The second line of door.cfg is the one that comes out as the board, and its quotes test the
    // escaping.
    WriteBytes(dir.File("door.cfg"), "DOOR.SYS\r\nHarbour \"Light\" BBS\r\nAda\r\nQuill\r\n");
    const std::string out = Exported(dir, "json", {Tricky, Plain}, true);
    EXPECT_NE(out.find("Writing 2 BBS Records to Tarvell.JSON"), std::string::npos) << out;
    std::string json = FileBytes(dir.File("tarvell.json"));
    // The time of the run cannot be known beforehand, so only its shape is checked, and the rest
    // of the file is compared in full.
    const std::size_t at = json.find("\"generated\": ");
    ASSERT_NE(at, std::string::npos) << json;
    // The key with its quotes, colon and blank takes 13 characters, and the time takes 20 plus two
    // quotes.
    const std::string time = json.substr(at + 13, 22);  // with its quotes
    const std::string shape = "\"dddd-dd-ddTdd:dd:ddZ\"";
    // A d in the shape stands for a digit; other characters must match exactly.
    for (std::size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == shape[i])
            << time;
    // With the time swapped for a fixed letter, the whole file can be compared at once, which also
    // pins the order of the keys, the blanks and the commas.
    json.replace(at + 13, time.size(), "G");
    EXPECT_EQ(json,
              "{\n"
              "  \"board\": \"Harbour \\\"Light\\\" BBS\",\n"
              "  \"generated\": G,\n"
              "  \"entries\": [\n"
              "    {\"name\": \"Café ╔═╗ <&> \\\"Q's\\\" Board!\", \"phone\": \"555-0100\", \"speed\": \"2400\", "
              "\"software\": \"MAX\", \"comments\": \"░▒▓ 50% off </td> \\\\o/\", \"enteredBy\": \"Ada Quill\", "
              "\"address\": {\"scheme\": \"telnet\", \"host\": \"bbs.example.org\", \"port\": 2323}, "
              "\"check\": {\"lastAnswer\": \"2027-01-02T03:04:05Z\", \"lastAttempt\": \"2027-01-02T03:04:05Z\", "
              "\"failingSince\": null, \"failure\": \"\", \"banner\": \"Welcome <to> \\\"it\\\"\"}},\n"
              "    {\"name\": \"Night Owl\", \"phone\": \"555-0199\", \"speed\": \"\", \"software\": \"TAG\", "
              "\"comments\": \"Late-night chat\", \"enteredBy\": \"Lou Fennick\", "
              "\"address\": {\"scheme\": \"ssh\", \"host\": \"2001:db8::1\", \"port\": 22}, "
              "\"check\": {\"lastAnswer\": null, \"lastAttempt\": \"2027-01-02T03:04:05Z\", "
              "\"failingSince\": \"2027-01-02T03:04:05Z\", \"failure\": \"refused\", \"banner\": \"\"}}\n"
              "  ]\n"
              "}\n");
    // The comparison above shows that the text is as expected, and a real parser shows that it is
    // valid JSON whose escapes decode to the original name.
    int status = -1;
    const std::string parsed =
        Output("python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
               "print(d[\"board\"], len(d[\"entries\"]), d[\"entries\"][0][\"name\"])' " + dir.File("tarvell.json"),
               status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parsed, "Harbour \"Light\" BBS 2 Café ╔═╗ <&> \"Q's\" Board!\n");
}

TEST(SharedExportsTest, JsonOfAnEmptyListWithoutABoardName) {
    ScratchDir dir;
    // There is no door.cfg in this directory, so the board has to be null rather than an empty
    // text.
    Exported(dir, "json", {});
    const std::string json = FileBytes(dir.File("tarvell.json"));
    EXPECT_EQ(json.substr(0, 20), "{\n  \"board\": null,\n ");
    // An empty list closes its bracket on the same line, with no blank line or stray comma inside.
    EXPECT_NE(json.find("\"entries\": []\n}\n"), std::string::npos) << json;
}

TEST(SharedExportsTest, TheWebPageParsesAsItsTableOfEveryEntry) {
    ScratchDir dir;
    std::vector<ListingRecord> many = {Tricky, Plain};
    // With the two fixtures this makes 602 entries, well past the 500 at which the display files
    // stop.
    for (int i = 0; i < 600; ++i) many.push_back(MakeListing("Board " + std::to_string(i)));
    WriteBytes(dir.File("tarvell.dat"), ListBytes(many));
    // Tricky and Plain lead the list, so they are records 1 and 2 as this helper expects; the
    // other 600 stay without an address.
    WriteAddresses(dir);
    const RunResult run = RunIn(dir, {"html"});
    const std::string& out = run.out;
    EXPECT_NE(out.find("Writing 602 BBS Records to Tarvell.HTML"), std::string::npos) << out;  // no 500 limit
    EXPECT_EQ(out.find("Left out"), std::string::npos);
    int status = -1;
    const std::string rows = Output("python3 " + Checker + " " + dir.File("tarvell.html"), status);
    ASSERT_EQ(status, 0) << "the page is not well formed";
    // The 3 counts the line ends. The first rows are compared in full, and the last board is then
    // looked up to show that the table runs to its end.
    EXPECT_EQ(rows.substr(0, HeaderRow.size() + TrickyRow.size() + PlainRow.size() + 3),
              HeaderRow + "\n" + TrickyRow + "\n" + PlainRow + "\n");
    EXPECT_NE(rows.find("Board 599\t"), std::string::npos);
    const std::string page = FileBytes(dir.File("tarvell.html"));
    // The checker decodes the markup, so the escaping itself has to be looked for in the raw page:
    // é as two bytes, box characters as three, and both kinds of quotes as entities.
    EXPECT_NE(page.find("Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 &lt;&amp;&gt; &quot;Q&#39;s&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"telnet://bbs.example.org:2323\">bbs.example.org:2323</a>"), std::string::npos);
    // The link spells out the default port 22, while the visible text stays as the address was
    // entered.
    EXPECT_NE(page.find("<a href=\"ssh://[2001:db8::1]:22\">ssh://[2001:db8::1]</a>"), std::string::npos);
}

// The page in a real browser: the DOM it builds holds the same table, and
// its picture shows each column in its colour.
TEST(SharedExportsTest, TheWebPageRendersInHeadlessChromium) {
    int status = -1;
    // command -v exits with a failure when the shell finds no such program, and then the test is
    // skipped rather than failed.
    const std::string browser = Output("command -v chromium", status);
    if (status != 0) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    ScratchDir dir;
    Exported(dir, "html", {Tricky, Plain}, true);
    // Chromium refuses to start its sandbox as root, as in many containers. The profile lies in
    // the scratch directory so that the run neither reads nor changes the user's own, and the
    // fixed window size keeps the picture the same width everywhere.
    const std::string flags = std::string(geteuid() == 0 ? " --no-sandbox" : "") +
                              " --headless --disable-gpu --disable-background-networking --disable-component-update"
                              " --disable-sync --no-first-run --user-data-dir=" + dir.File("profile") +
                              " --window-size=1400,300 ";
    const std::string page = "file://" + dir.File("tarvell.html");
    // The browser's messages are dropped so that the captured text is only the DOM.
    const std::string dom = Output("chromium" + flags + "--dump-dom " + page + " 2>/dev/null", status);
    ASSERT_EQ(status, 0);
    WriteBytes(dir.File("dom.html"), dom);
    const std::string rows = Output("python3 " + Checker + " " + dir.File("dom.html"), status);
    EXPECT_EQ(status, 0) << dom;
    // The same rows as from the file itself: the browser had nothing to repair that would move or
    // lose a cell.
    EXPECT_EQ(rows, HeaderRow + "\n" + TrickyRow + "\n" + PlainRow + "\n");

    // The picture goes to a file, so only the exit status matters here.
    Output("chromium" + flags + "--screenshot=" + dir.File("page.png") + " " + page + " 2>/dev/null", status);
    ASSERT_EQ(status, 0);
    const std::string colours = Output("python3 " + Checker + " --colours " + dir.File("page.png"), status);
    ASSERT_EQ(status, 0) << colours;
    // The blank after each name makes the search stop just before its number.
    for (const char* column : {"name ", "speed ", "software ", "comments ", "rule "}) {
        const std::size_t at = colours.find(column);
        ASSERT_NE(at, std::string::npos) << colours;
        // atoi reads the digits behind the name and stops at the first other character, so the
        // rest of the report does no harm.
        EXPECT_GT(std::atoi(colours.c_str() + at + std::string(column).size()), 50) << column << "\n" << colours;
    }
    // Set this variable to a path to have the picture copied out of the scratch directory for a
    // look.
    if (const char* keep = std::getenv("TARVELL_KEEP_SCREENSHOT"))
        WriteBytes(keep, FileBytes(dir.File("page.png")));
}

TEST(SharedExportsTest, TheDialingDirectoryGivesEachBoardWithAnAddressAUniqueSection) {
    ExportList list;
    // An empty text, or one that ParseBoardAddress answers with an error, leaves the entry without
    // an address. The comment has a semicolon and a percent sign because INI readers may give both
    // a meaning.
    const auto add = [&](const std::string& name, const std::string& text) {
        ExportEntry entry{Entry(name, "", "", "", "Fido; echoes \xB0 50%", ""), std::nullopt, {}};
        BoardAddress address;
        if (!text.empty() && ParseBoardAddress(text, address).empty()) entry.address = address;
        list.entries.push_back(entry);
    };
    add("Harbour Light", "bbs.example.org:2323");
    // Equal to the first name but for letter case, so it becomes "HARBOUR LIGHT (2)".
    add("HARBOUR LIGHT", "ssh://ssh.example.org");
    add("No Address", "");
    add("[Old] | Line", "rlogin://[2001:db8::1]");
    // That name is taken by now, so the suffix is added once more: "Harbour Light (2) (2)".
    add("Harbour Light (2)", "other.example.org");
    add("syncterm-system-cache", "cache.example.org");
    int rows = 0;
    const std::string lst = BuildSynctermList(list, [&] { ++rows; });
    // Six entries were added, and the one without an address is not counted as a row.
    EXPECT_EQ(rows, 5);
    ScratchDir dir;
    WriteBytes(dir.File("syncterm.lst"), lst);
    int status = -1;
    // Strict parsing rejects repeated sections but tells upper from lower case, so the names are
    // also compared in lower case. Without interpolation a percent sign stays plain text, and
    // optionxform keeps the case of the keys.
    const std::string read = Output(
        "python3 -c 'import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None, strict=True); c.optionxform=str\n"
        "c.read(sys.argv[1], encoding=\"cp437\")\n"
        "names=[s.lower() for s in c.sections()]; assert len(set(names))==len(names), names\n"
        "for s in c.sections(): print(\"|\".join([s]+[k+\"=\"+v for k,v in c[s].items()]))' " +
            dir.File("syncterm.lst"),
        status);
    EXPECT_EQ(status, 0) << lst;
    // The IPv6 host has lost its brackets, and the addresses given without a port show the default
    // of their scheme: 22, 513 or 23.
    EXPECT_EQ(read,
              "Harbour Light|ConnectionType=Telnet|Address=bbs.example.org|Port=2323|Comment=Fido; echoes ░ 50%\n"
              "HARBOUR LIGHT (2)|ConnectionType=SSH|Address=ssh.example.org|Port=22|Comment=Fido; echoes ░ 50%\n"
              "(Old) / Line|ConnectionType=RLogin|Address=2001:db8::1|Port=513|Comment=Fido; echoes ░ 50%\n"
              "Harbour Light (2) (2)|ConnectionType=Telnet|Address=other.example.org|Port=23|Comment=Fido; echoes ░ 50%\n"
              "syncterm-system-cache (2)|ConnectionType=Telnet|Address=cache.example.org|Port=23|"
              "Comment=Fido; echoes ░ 50%\n");
}

TEST(SharedExportsTest, TarvdumpWritesTheDialingDirectoryOfTheListsAddresses) {
    ScratchDir dir;
    // The first run finds no addresses and leaves an empty file, which the second run then has to
    // replace.
    const std::string out = Exported(dir, "syncterm", {Tricky, MakeListing("No address"), Plain}, false);
    EXPECT_EQ(FileBytes(dir.File("syncterm.lst")), "");
    ListingFile file;
    ASSERT_TRUE(file.Open(dir.File("tarvell.dat")).Ok());
    int32_t n = 1;
    ASSERT_TRUE(file.SetAddress(n, Tricky, "bbs.example.org:2323").Ok());
    // The board in between has no address, so Plain is record 3 here.
    n = 3;
    ASSERT_TRUE(file.SetAddress(n, Plain, "ssh://[2001:db8::1]").Ok());
    const RunResult run = RunIn(dir, {"syncterm"});
    // The count is of the sections written, not of the three records read.
    EXPECT_NE(run.out.find("Writing 2 BBS Records to SyncTERM.LST"), std::string::npos) << run.out;
    // Unlike the JSON list and the web page, this file keeps the code page 437 bytes as stored. A
    // blank line stands between sections but not after the last.
    EXPECT_EQ(FileBytes(dir.File("syncterm.lst")),
              "[Caf\x82 \xC9\xCD\xBB <&> \"Q's\" Board!]\n\tConnectionType=Telnet\n\tAddress=bbs.example.org\n"
              "\tPort=2323\n\tComment=\xB0\xB1\xB2 50% off </td> \\o/\n"
              "\n[Night Owl]\n\tConnectionType=SSH\n\tAddress=2001:db8::1\n\tPort=22\n\tComment=Late-night chat\n");
}

TEST(SharedExportsTest, ADialingDirectoryOfAListWithoutAddressesIsEmpty) {
    ScratchDir dir;
    // Having nothing to write is not an error: the run exits with 0 and reports that it is done.
    const std::string out = Exported(dir, "syncterm", {Tricky, Plain});
    EXPECT_EQ(FileBytes(dir.File("syncterm.lst")), "");
    EXPECT_NE(out.find("Done...."), std::string::npos);
}
