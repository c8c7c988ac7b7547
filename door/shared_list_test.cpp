/*
 * Tests ReadSharedList from raw bytes to finished entries, so the choice of form, both readers,
 * the character conversion and the address text are covered together. Two tests put the ordinary
 * and the odd cases of one form into a single input and then check the entries and the counts of
 * what was left out. The others cover the encoding of a dialing directory and the reasons given
 * for refused files.
 */
#include "door/shared_list.h"

#include <gtest/gtest.h>

#include <string>

// One file holds four entries: one with texts, one nearly bare, one with an address and a check,
// and one with a scheme the list does not know. Only the last is left out. The unknown members
// "board", "generated" and "future" must not disturb the read.
TEST(SharedListTest, ReadsATarvellJsonInCodePage437) {
    SharedList list;
    ASSERT_EQ(ReadSharedList(R"({"board": "Elsewhere", "generated": "2027-01-03T21:50:00Z", "entries": [
        {"name": "Café <&> \"Q\"", "phone": "555-0100", "speed": "2400", "software": "MAX",
         "comments": "╔═╗ 東", "enteredBy": "Ada Quill", "future": {"kept": false}},
        {"name": "Bare", "speed": null},
        {"name": "Reached", "address": {"scheme": "ssh", "host": "2001:db8::1", "port": 2222},
         "check": {"lastAnswer": "2027-01-02T03:04:05Z", "lastAttempt": "2027-01-02T03:04:05Z",
                   "failingSince": null, "failure": "", "banner": "SSH-2.0-\u001b[2JTest\tBoard"}},
        {"name": "Nowhere", "address": {"scheme": "gopher", "host": "x.example", "port": 70}}]})",
                             list),
              "");
    EXPECT_EQ(list.form, SharedListForm::TarvellJson);
    // A failed ASSERT leaves the test, so this one guards the indexes 0 and 1 below, as the exact
    // count further down guards index 2.
    ASSERT_GE(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].name, "Caf\x82 <&> \"Q\"");
    // The box characters have code page 437 bytes of their own; the last character has none and
    // comes out as "?".
    EXPECT_EQ(list.entries[0].comments, "\xC9\xCD\xBB ?");
    EXPECT_EQ(list.entries[0].enteredBy, "Ada Quill");
    EXPECT_EQ(list.entries[1].name, "Bare");
    EXPECT_EQ(list.entries[1].speed, "");
    EXPECT_EQ(list.entries[1].enteredBy, "");
    EXPECT_EQ(list.entries[1].address, "");
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[2].address, "ssh://[2001:db8::1]:2222");
    EXPECT_EQ(list.entries[2].check.lastAnswer, 1798859045);  // 2027-01-02 03:04:05 UTC
    EXPECT_EQ(list.entries[2].check.failingSince, 0);
    EXPECT_EQ(list.entries[2].check.banner, "SSH-2.0-[2JTestBoard");  // one line, nothing a terminal acts on
    EXPECT_EQ(list.badAddress, 1);
}

// Line ends, blanks and letter case are mixed on purpose. Every section after the four expected
// boards must be counted as left out, skipped as the terminal's own, or never reached because of
// "!eof".
TEST(SharedListTest, ReadsTheBoardsOfADialingDirectory) {
    SharedList list;
    ASSERT_EQ(ReadSharedList("; the terminal's defaults come first\n"
                             "ScreenMode=80x25\n"
                             "\n"
                             "[Harbour Light]\r\n"
                             "\tConnectionType = Telnet\r\n"
                             "\tAddress=bbs.example.org\r\n"
                             "\tPort=2323\r\n"
                             "\tComment=Fido echoes\r\n"
                             "[ Night Owl [2] ]\n"
                             "address=owl.example.net\n"  // no type: the terminal's default, SSH
                             "[Old Line]\nConnectionType=RLogin\nAddress=10.1.2.3\nPort=99999\n"
                             "[By number]\nConnectionType=3\nAddress=num.example.org\n"
                             "[Modem board]\nConnectionType=Modem\nAddress=555-0100\n"
                             "[Shell]\nConnectionType=Shell\nAddress=/bin/sh\n"
                             "[Nowhere]\nConnectionType=Telnet\n"
                             "[Bad host]\nConnectionType=Telnet\nAddress=bad host!.example\n"
                             "[syncterm-system-cache]\nAddress=cache\n"
                             "!include /etc/passwd\n"
                             "!eof\n"
                             "[After the end]\nAddress=late.example.org\n",
                             list),
              "");
    EXPECT_EQ(list.form, SharedListForm::SynctermList);
    ASSERT_EQ(list.entries.size(), 4u);
    const struct {
        const char* name;
        const char* address;
    } expected[] = {
        {"Harbour Light", "bbs.example.org:2323"},
        {"Night Owl [2]", "ssh://owl.example.net"},
        {"Old Line", "rlogin://10.1.2.3"},
        {"By number", "num.example.org"},
    };
    // Telnet addresses come out without a scheme, and a default port is not written. Old Line's
    // port 99999 is out of range, so RLogin's 513 is used and left off; By number's type 3 is the
    // fourth row of the kinds, Telnet.
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        EXPECT_EQ(list.entries[i].name, expected[i].name);
        EXPECT_EQ(list.entries[i].address, expected[i].address) << expected[i].name;
    }
    EXPECT_EQ(list.entries[0].comments, "Fido echoes");
    // Modem board and Shell have types without a scheme, and Nowhere has no address. The
    // terminal's cache section is passed over before the counting.
    EXPECT_EQ(list.notInternet, 3);
    EXPECT_EQ(list.badAddress, 1);
}

// The same name must come out of both encodings. C3 A9 is well-formed UTF-8 and becomes 82, while
// a lone 82 is a continuation byte with no lead, so that file is not UTF-8 and its bytes are kept.
TEST(SharedListTest, ADialingDirectoryIsUtf8WhenWellFormedElseCodePage437) {
    SharedList list;
    ASSERT_EQ(ReadSharedList("[Caf\xC3\xA9]\nConnectionType=Telnet\nAddress=a.example\n", list), "");
    EXPECT_EQ(list.entries.at(0).name, "Caf\x82");
    // The list is used again without being cleared: ReadSharedList empties it first, so index 0 is
    // this file's board.
    ASSERT_EQ(ReadSharedList("[Caf\x82]\nConnectionType=Telnet\nAddress=a.example\n", list), "");
    EXPECT_EQ(list.entries.at(0).name, "Caf\x82");
}

// Each reason is only a part of the full message, searched for within it. Entry and line numbers
// count from 1, so the 7 after one good entry is entry 2. Keys with no section above them are well
// formed and fail only later, for want of any section.
TEST(SharedListTest, AFileOfNeitherFormIsRefusedWithItsReason) {
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "it is empty"},
        {" \n\t", "it is empty"},
        {"{\"entries\": [", "it is not valid JSON"},
        {"{\"board\": \"x\"}", "no \"entries\" array"},
        {"{\"entries\": {}}", "no \"entries\" array"},
        {"{\"entries\": [{\"name\": \"A\"}, 7]}", "entry 2 is not an object"},
        {"{\"entries\": [{\"name\": \"A\", \"speed\": 2400}]}", "entry 1: \"speed\" is not a text"},
        {"{\"entries\": [{\"name\": \"A\", \"address\": \"a.example:23\"}]}", "\"address\" is not a scheme, host and port"},
        {"{\"entries\": [{\"name\": \"A\", \"address\": {\"scheme\": \"telnet\", \"host\": \"a.example\", "
         "\"port\": 23}, \"check\": {\"lastAnswer\": \"yesterday\"}}]}",
         "entry 1: \"check\" is not a check's results"},
        {"Just some notes\nabout boards\n", "line 1 is no INI section"},
        {"[Board]\nAddress=x\nthis line is not INI\n", "line 3 is no INI section"},
        {"[Unclosed\nAddress=x\n", "line 1 is no INI section"},
        {"Address=x\nPort=23\n", "it has no [section]"},
        {std::string("\x7F" "ELF\x02\x01\x01", 7), "line 1 is no INI section"},
    };
    for (const auto& c : cases) {
        SharedList list;
        const std::string error = ReadSharedList(c.bytes, list);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.bytes.substr(0, 30) << ": " << error;
    }
}
