#include "door/shared_list.h"

#include <gtest/gtest.h>

#include <string>

TEST(SharedListTest, ReadsATarvellJsonInCodePage437) {
    SharedList list;
    ASSERT_EQ(ReadSharedList(R"({"board": "Elsewhere", "generated": "2027-01-03T21:50:00Z", "entries": [
        {"name": "Café <&> \"Q\"", "phone": "555-0100", "speed": "2400", "software": "MAX",
         "comments": "╔═╗ 東", "enteredBy": "Ada Quill", "future": {"kept": false}},
        {"name": "Bare", "speed": null}]})",
                             list),
              "");
    EXPECT_EQ(list.form, SharedListForm::TarvellJson);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].name, "Caf\x82 <&> \"Q\"");
    EXPECT_EQ(list.entries[0].comments, "\xC9\xCD\xBB ?");
    EXPECT_EQ(list.entries[0].enteredBy, "Ada Quill");
    EXPECT_EQ(list.entries[1].name, "Bare");
    EXPECT_EQ(list.entries[1].speed, "");
    EXPECT_EQ(list.entries[1].enteredBy, "");
}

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
        const char* scheme;
        const char* host;
        int port;
    } expected[] = {
        {"Harbour Light", "telnet", "bbs.example.org", 2323},
        {"Night Owl [2]", "ssh", "owl.example.net", 22},
        {"Old Line", "rlogin", "10.1.2.3", 513},
        {"By number", "telnet", "num.example.org", 23},
    };
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const SharedEntry& e = list.entries[i];
        EXPECT_EQ(e.name, expected[i].name);
        ASSERT_TRUE(e.address.has_value()) << e.name;
        EXPECT_EQ(e.address->scheme, expected[i].scheme) << e.name;
        EXPECT_EQ(e.address->host, expected[i].host) << e.name;
        EXPECT_EQ(e.address->port, expected[i].port) << e.name;
    }
    EXPECT_EQ(list.entries[0].comments, "Fido echoes");
    EXPECT_EQ(list.notInternet, 3);
}

TEST(SharedListTest, ADialingDirectoryIsUtf8WhenWellFormedElseCodePage437) {
    SharedList list;
    ASSERT_EQ(ReadSharedList("[Caf\xC3\xA9]\nConnectionType=Telnet\nAddress=a.example\n", list), "");
    EXPECT_EQ(list.entries.at(0).name, "Caf\x82");
    ASSERT_EQ(ReadSharedList("[Caf\x82]\nConnectionType=Telnet\nAddress=a.example\n", list), "");
    EXPECT_EQ(list.entries.at(0).name, "Caf\x82");
}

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
