// Boards sharing their lists: Tarvdump's JSON list of one board imported by
// the door of another, and the import's refusals, with the real programs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/door_test_support.h"

namespace door_test {
namespace {

// Runs the real door and Tarvdump as shell commands and compares what they print and leave on
// disk, byte for byte where that is possible. Each test works with two board directories: the one
// the base fixture provides, and "other board" inside it, which the fixture gives a door.cfg of
// its own. A list is written in the first, exported or typed out as a shared file, imported into
// the other, and the data, address and log files are then read back. Command's result carries the
// exit code and the output together, so a failing check can print what the program said.
struct CommandRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs the command through the shell and gathers what it prints until end of file. Standard input
// is /dev/null, so a program that asks for something gets end of file instead of hanging the test.
// exitCode stays -1 when the pipe cannot be opened or the shell did not end by exiting, which no
// expected code matches.
CommandRun Command(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    // The pipe has been read to its end by now; closing it earlier could kill a program that is
    // still writing.
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

// The quotes keep a path with a blank, such as "other board", one argument. A path holding a
// single quote itself would end the quoting early.
CommandRun Import(const std::string& file, const std::string& directory) {
    return Command(std::string(TARVELL_BINARY) + " --import '" + file + "' '" + directory + "'");
}

// The entries of a tarvell.json, without the lines that name the board and the time.
std::string Entries(std::string json) {
    // Both lines differ between two boards or two runs, so they would spoil a comparison of the
    // entries. Each is cut from its key up to and including the line feed: with the key at 2 and
    // the line feed at 30, 29 characters go.
    for (const char* key : {"  \"board\": ", "  \"generated\": "}) {
        const std::size_t at = json.find(key);
        if (at != std::string::npos) json.erase(at, json.find('\n', at) + 1 - at);
    }
    return json;
}

// One line of an address file (tarvell.adr) for the entry at record n.
std::string AddressLine(int n, const Entry& entry, const std::string& address, const std::string& checks) {
    std::string hex;
    // Two lower-case digits a byte, the high half first: 0xC9 becomes "c9". The cast matters where
    // char is signed, since a byte from 0x80 up would otherwise give a negative index.
    for (const char c : entry.Bytes()) {
        hex += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
        hex += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
    }
    // Fields are separated by tabs and the line ends in CR LF. The checks argument brings tabs of
    // its own, as it stands for several fields.
    return std::to_string(n) + "\t" + hex + "\t" + address + "\t" + checks + "\r\n";
}

// Adds a second, empty board to the fixture's own. Its door.cfg names the board on the second line
// and the sysop on the third and fourth, which the tests below look for in exports and in
// enteredBy.
class ListSharingTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        other_ = Path("other board");
        std::filesystem::create_directory(other_);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a program reads it.
        std::ofstream(other_ + "/door.cfg", std::ios::binary) << "DOOR.SYS\r\nNight Owl BBS\r\nLou\r\nFennick\r\n";
    }
    std::string other_;
};

}  // namespace

TEST_F(ListSharingTest, AJsonListMovesToAnotherBoardWholeAndOnlyOnce) {
    // Bytes above 0x7F, quotes, markup characters and a percent sign each need care on the way
    // through JSON. The blank after \xB2 also ends that escape; without it the digits of "50"
    // would be read as part of it.
    const Entry tricky{.name = "Caf\x82 \xC9\xCD\xBB <&> \"Q's\" Board!", .comments = "\xB0\xB1\xB2 50% off",
                       .enteredBy = "Corin Vale"};
    const Entry plain{.name = "Night Owl", .baud = "", .enteredBy = "Ada Quill"};
    // Address lines count records from 1. Record 2 gets none below, so "Night Owl" is the entry
    // without an address.
    WriteList({tricky, plain, {.name = "Unreached"}});
    // The first answered on 2027-01-02, the third never did.
    WriteFile("tarvell.adr", "TARVELL-ADR 1\r\n" +
                                 AddressLine(1, tricky, "bbs.example.org:2323", "1798859045\t1798859045\t0\t\tWelcome") +
                                 AddressLine(3, {.name = "Unreached"}, "ssh://[2001:db8::1]",
                                             "0\t1798859045\t1798859045\trefused\t"));
    ASSERT_EQ(Command(std::string(TARVDUMP_BINARY) + " json '" + Path("") + "'").exitCode, 0);
    const std::string exported = ReadFile("tarvell.json");

    const CommandRun first = Import(Path("tarvell.json"), other_);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output, "imported " + Path("tarvell.json") + ": added 3 boards, skipped 0\n");
    EXPECT_EQ(ReadFile("other board/tarvell.dat"), ReadFile("tarvell.dat"));  // EnteredBy kept, fields as stored
    EXPECT_EQ(ReadFile("other board/tarvell.adr"), ReadFile("tarvell.adr"));  // the addresses and their checks

    ASSERT_EQ(Command(std::string(TARVDUMP_BINARY) + " json '" + other_ + "'").exitCode, 0);
    const std::string reexported = ReadFile("other board/tarvell.json");
    // Exporting the imported list must give the same entries again, so nothing was lost in either
    // direction.
    EXPECT_EQ(Entries(reexported), Entries(exported));
    EXPECT_NE(reexported.find("\"board\": \"Night Owl BBS\""), std::string::npos);

    // A repeated import is no error: it exits with 0, counts the three entries as skipped and
    // leaves the data file as it was.
    const CommandRun again = Import(Path("tarvell.json"), other_);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, "imported " + Path("tarvell.json") + ": added 0 boards, skipped 3 (3 already in the list)\n");
    EXPECT_EQ(ReadFile("other board/tarvell.dat"), ReadFile("tarvell.dat"));
    const std::string log = ReadFile("other board/tarvell.log");
    EXPECT_NE(log.find(" node - pid "), std::string::npos) << log;
    EXPECT_NE(log.find(": imported " + Path("tarvell.json") + ": added 3 boards, skipped 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": added 0 boards, skipped 3 (3 already in the list)\n"), std::string::npos) << log;

    // The dialing directory Tarvdump writes of the list is read back by the import.
    ASSERT_EQ(Command(std::string(TARVDUMP_BINARY) + " syncterm '" + Path("") + "'").exitCode, 0);
    const std::string third = Path("third board");
    std::filesystem::create_directory(third);
    const CommandRun dialing = Import(Path("syncterm.lst"), third);
    EXPECT_EQ(dialing.exitCode, 0) << dialing.output;
    // Two and not three: "Night Owl" has no address to dial. That nothing is skipped shows it was
    // not in the dialing directory at all.
    EXPECT_NE(dialing.output.find("added 2 boards, skipped 0"), std::string::npos) << dialing.output;
    ASSERT_EQ(Command(std::string(TARVDUMP_BINARY) + " json '" + third + "'").exitCode, 0);
    const std::string fromDialing = ReadFile("third board/tarvell.json");
    // The JSON is UTF-8 while the list holds code page 437: byte 0x82 comes out as é, and 0xB0
    // 0xB1 0xB2 as ░▒▓. The text stops before the value of enteredBy, which is not compared here.
    EXPECT_NE(fromDialing.find("{\"name\": \"Café ╔═╗ <&> \\\"Q's\\\" Board!\", \"phone\": \"\", \"speed\": \"\", "
                               "\"software\": \"\", \"comments\": \"░▒▓ 50% off\", \"enteredBy\": "),
              std::string::npos)
        << fromDialing;
    EXPECT_NE(fromDialing.find("\"address\": {\"scheme\": \"telnet\", \"host\": \"bbs.example.org\", \"port\": 2323}"),
              std::string::npos);
    EXPECT_NE(fromDialing.find("\"address\": {\"scheme\": \"ssh\", \"host\": \"2001:db8::1\", \"port\": 22}"),
              std::string::npos);
}

TEST_F(ListSharingTest, ADialingDirectoryEntryIsEnteredByTheSysopOfTheBoard) {
    WriteFile("syncterm.lst", "[Harbour Light]\n\tConnectionType=Telnet\n\tAddress=bbs.example.org\n\tPort=2323\n"
                              "\tComment=Fido echoes\n[Dial-up]\n\tConnectionType=Modem\n\tAddress=555-0100\n");
    const CommandRun run = Import(Path("syncterm.lst"), other_);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("added 1 board, skipped 1 (1 not reached over the internet)"), std::string::npos)
        << run.output;
    // The sysop's name is put together from the two name lines of the other board's door.cfg.
    const Entry expected{.name = "Harbour Light", .phone = "", .baud = "", .software = "",
                         .comments = "Fido echoes", .enteredBy = "Lou Fennick"};
    // The whole file is compared with a single record, so the modem entry cannot have left
    // anything behind.
    EXPECT_EQ(ReadFile("other board/tarvell.dat"), expected.Bytes());
}

TEST_F(ListSharingTest, ALogThatCannotBeWrittenIsToldAndTheImportStands) {
    WriteFile("syncterm.lst", "[Harbour Light]\n\tConnectionType=Telnet\n\tAddress=bbs.example.org\n");
    // A directory in the log's place makes opening it for writing fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(other_ + "/tarvell.log");
    const CommandRun run = Import(Path("syncterm.lst"), other_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "imported " + Path("syncterm.lst") + ": added 1 board, skipped 0\n"
                          "tarvell: Call log ( " + other_ + "/tarvell.log ) not written: Is a directory\n");
}

TEST_F(ListSharingTest, AFileThatIsNoSharedListIsRefusedAndAddsNothing) {
    WriteList(Named({"Harbour Light"}));
    const std::string list = ReadFile("tarvell.dat");
    // The text is 40 bytes long and breaks off inside the second object, so the error is reported
    // at byte 41, one past the end.
    WriteFile("broken.json", "{\"entries\": [{\"name\": \"A\"}, {\"name\": \"B\"");
    WriteFile("notes.txt", "Boards I like:\nHarbour Light\n");
    // The first entry is valid on its own; the list must stay unchanged all the same, so a bad
    // entry refuses the whole file.
    WriteFile("wrong.json", "{\"entries\": [{\"name\": \"A\"}, {\"name\": 7}]}");
    WriteFile("huge.json", "");
    // Extends the empty file to 17 MiB, or 17,825,792 bytes, just over the limit of 16, without
    // writing the data.
    ASSERT_EQ(truncate(Path("huge.json").c_str(), off_t{17} << 20), 0);
    std::filesystem::create_directory(Path("folder.json"));
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"broken.json", "it is not valid JSON (at byte 41: an object without ',' or '}')"},
        {"notes.txt", "it is neither a tarvell.json nor a syncterm.lst (line 1 is no INI section, key or comment)"},
        {"wrong.json", "it is JSON but no BBS list: entry 2: \"name\" is not a text"},
        {"huge.json", "it is larger than 16 MiB, more than any list of boards"},
        {"folder.json", "it is not a regular file"},
        {"missing.json", "No such file or directory"},
    };
    // These imports go into the board that already holds a list, so a partial import would show up
    // as a difference from the copy taken above.
    for (const auto& c : cases) {
        const CommandRun run = Import(Path(c.file), Path(""));
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_EQ(run.output, "tarvell: Cannot import " + Path(c.file) + ": " + c.reason + "; nothing was added.\n");
        EXPECT_EQ(ReadFile("tarvell.dat"), list) << c.file;
    }
    const CommandRun words = Command(std::string(TARVELL_BINARY) + " --import");
    EXPECT_EQ(words.exitCode, 1);
    EXPECT_EQ(words.output, "tarvell: --import needs the file to import and, if not here, the list's directory\n");
    // Looked at after all the refusals: none of them started a call log in this directory.
    EXPECT_FALSE(std::filesystem::exists(Path("tarvell.log")));
}

}  // namespace door_test
