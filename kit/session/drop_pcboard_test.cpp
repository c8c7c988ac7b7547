/*
 * Checks the 12.x and 14.x PCBOARD.SYS readers and writers against records built field by field. A
 * reading test puts a record into the scratch drop file, or hands its bytes straight to a Parse
 * function, and then looks at the global Session. A round-trip test reads first, changes Session,
 * calls the writer and compares the whole file with an expected record. Session and the fake clock
 * are shared by both sides, so their state at each call decides the result; DropFileTest resets
 * them before every test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit/session/clock_helpers.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/drop_test_support.h"
#include "kit/supervision/time_limit.h"

namespace {

// A record as boards write it: 144 bytes, of which the kit owns the first 128.
class PcboardRecord {
public:
    PcboardRecord() : bytes_(144, ' ') {
        // The last 16 bytes get the distinct values 0xF0 to 0xFF, so a writer that blanks, shifts
        // or cuts off the tail fails the whole-file comparison.
        for (int i = 128; i < 144; ++i) bytes_[i] = static_cast<char>(0xF0 + i - 128);
    }
    // Overwrites exactly text.size() bytes, so the caller pads: "0 " replaces an earlier "-1"
    // completely, where "0" would leave "01". Text that ran past byte 144 would lengthen the
    // record.
    PcboardRecord& Text(std::size_t at, const std::string& text) {
        bytes_.replace(at, text.size(), text);
        return *this;
    }
    // Copies bytes instead of storing through an int16_t pointer, because fields start at odd
    // offsets such as 23 and 63. Nothing checks the range: the last usable offset is 142.
    PcboardRecord& Int16(std::size_t at, int16_t value) {
        std::memcpy(&bytes_[at], &value, 2);  // the tests run little-endian, as the file is
        return *this;
    }
    PcboardRecord& Int32(std::size_t at, int32_t value) {
        std::memcpy(&bytes_[at], &value, 4);
        return *this;
    }
    PcboardRecord& Single(std::size_t at, float value) {
        std::memcpy(&bytes_[at], &value, 4);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A local 14.x caller with every field the reader takes.
PcboardRecord LocalPcb14() {
    PcboardRecord record;
    record.Text(0, "0 ").Text(2, "-1").Text(4, "-1").Text(6, "0 ").Text(8, "N").Text(11, "Y");
    // "Local" at 18 is what makes the expected BaudRate 1, although the port rate at 13 says
    // 38400.
    record.Text(13, "38400").Text(18, "Local").Int16(23, 321).Text(40, "SECRET      ");
    record.Int16(63, 1024).Text(65, "\x05").Int16(78, 20).Text(84, "JOHN SMITH");
    record.Int16(109, 45).Text(111, " ").Int32(121, 123456).Text(125, "1");
    return record;
}

using PcboardTest = DropFileTest;

TEST_F(PcboardTest, ReadsALocal14Caller) {
    PlaceDropFile("PCBOARD.SYS", LocalPcb14().Bytes());
    ReadPcb14("", "");
    EXPECT_EQ(Session.BaudRate, 1);
    EXPECT_EQ(Session.CommPort, 1);
    EXPECT_EQ(Session.ComPortName, "COM1:");
    EXPECT_EQ(Session.DataBits, 8);
    EXPECT_EQ(Session.SysopName, "PAT SYSOP");
    EXPECT_EQ(Session.UserName, "JOHN SMITH");
    EXPECT_EQ(Session.FirstName, "JOHN");
    // Str() gives the full 12 characters, so the padding blanks belong to the expected value.
    EXPECT_EQ(Session.Password.Str(), "SECRET      ");
    EXPECT_EQ(Session.MessageNumber, 123456);
    EXPECT_EQ(Session.ByteLimit, 1024);
    EXPECT_EQ(Session.UserRecordNumber, 321);
    EXPECT_EQ(Session.GraphicsMode, 1);
    EXPECT_EQ(Session.NodeNumber, 32);  // a blank node byte
    EXPECT_EQ(Session.Conference, 5);
    EXPECT_EQ(Session.DisplayOn, 0);
    EXPECT_EQ(Session.PrinterOn, -1);
    EXPECT_EQ(Session.BellFlag, -1);
    EXPECT_EQ(Session.CallerAlarm, 0);
    EXPECT_EQ(Session.SysopNext, -1);
    EXPECT_EQ(Session.ExitToDos, 0);
    // The fake clock stands at 10:30:15, minute 630 of the day, and the record grants 45 minutes
    // at offset 109: log-off falls at minute 675.
    EXPECT_EQ(Session.LogoffMinute, 630 + 45);
    EXPECT_EQ(Session.MinutesLeftNow, 45);
    EXPECT_EQ(Session.TimeOn, "10:30");
    EXPECT_EQ(Session.CallStartDay, CallDay);
    EXPECT_EQ(Session.CurrentFg, 7);
}

TEST_F(PcboardTest, RateGraphicsAndPortOf14Records) {
    struct Case {
        const char* portRate;
        const char* connectRate;
        char graphics;
        char port;
        int32_t baudRate;
        float commPort;
        float dataBits;
        float graphicsMode;
    };
    const Case cases[] = {
        {"38400", "2400 ", 'Y', '2', 38400, 2, 8, 1},  // the port rate wins when it is not 0
        {"0    ", "2400 ", 'N', '2', 2400, 2, 8, 0},
        {"2400 ", "Local", 'Y', '2', 1, 2, 8, 1},
        {"2400 ", "2400 ", '7', '1', 2400, 1, 7, 0},
        {"2400 ", "2400 ", 'Y', '0', 1, 0, 8, 1},      // COM0: is a local caller
        {"2400 ", "2400 ", 'Y', ' ', 1, 0, 8, 1},
        {"FAST ", "     ", 'Y', '1', 0, 1, 8, 1},
    };
    for (const auto& c : cases) {
        // A fresh Session for each row keeps a result of the row before from passing as this
        // one's.
        Session = SessionState{};
        Session.DataBits = 8;
        PcboardRecord record = LocalPcb14();
        // Both rates are five characters wide and the table pads them to that: "2400" without its
        // blank, laid over "38400", would read "24000".
        record.Text(13, c.portRate).Text(18, c.connectRate).Text(11, std::string(1, c.graphics));
        record.Text(125, std::string(1, c.port));
        EXPECT_EQ(ParsePcb14(record.Bytes()), 45);
        EXPECT_EQ(Session.BaudRate, c.baudRate) << c.portRate << c.connectRate;
        EXPECT_EQ(Session.CommPort, c.commPort) << c.port;
        EXPECT_EQ(Session.DataBits, c.dataBits) << c.graphics;
        EXPECT_EQ(Session.GraphicsMode, c.graphicsMode) << c.graphics;
    }
}

TEST_F(PcboardTest, WritesBack14FieldsAndKeepsEveryOtherByte) {
    const PcboardRecord before = LocalPcb14();
    PlaceDropFile("PCBOARD.SYS", before.Bytes());
    // The read has to come before the changes below: it loads the fields that the test leaves
    // alone and the writer may put back.
    ReadPcb14("", "");
    Session.BellFlag = 0;
    Session.CallerAlarm = -1;
    Session.DisplayOn = -1;
    Session.PrinterOn = 0;
    Session.ExitToDos = -1;  // wins over the sysop-next flag
    Session.TimeCredit = 10;
    Session.MessageNumber = 654321;
    Session.Password = "NEWPASS";
    WritePcb14();

    PcboardRecord expected = before;
    expected.Text(0, "-1").Text(2, "0 ").Text(4, "0 ").Text(6, "-1").Text(8, "X");
    // The 20 already in the record and the TimeCredit of 10 make 30. The seven letters of the
    // password come back padded to 12, so nothing of the old one remains.
    expected.Int16(78, 30).Text(40, "NEWPASS     ").Int32(121, 654321);
    EXPECT_EQ(DropFileNow(), expected.Bytes());
}

TEST_F(PcboardTest, Reads12RecordsByTheirKind) {
    PcboardRecord record;
    record.Text(0, "-1").Text(2, "0 ").Text(4, "0 ").Text(6, "-1").Text(8, "X ").Text(10, "9600");
    // The time left is kept in seconds as a Single: 1830 / 60 is 30.5, and the parser is expected
    // to return 30 whole minutes.
    record.Text(14, "JANE").Text(56, "N ").Int16(70, 77).Single(76, 1830.0f);
    // Set before parsing, since the record built here names no port: COM2: is expected with
    // PCB122, and port 1 with PCB121 below.
    Session.DropKind = "PCB122";
    // A remote caller: the layout alone, without opening a port.
    EXPECT_EQ(ParsePcb12(record.Bytes()), 30);
    EXPECT_EQ(Session.BaudRate, 9600);
    EXPECT_EQ(Session.ComPortName, "COM2:");
    EXPECT_EQ(Session.CommPort, 2);
    EXPECT_EQ(Session.UserName, "JANE");
    EXPECT_EQ(Session.FirstName, "JANE");
    EXPECT_EQ(Session.GraphicsMode, 0);
    EXPECT_EQ(Session.UserRecordNumber, 77);
    EXPECT_EQ(Session.DisplayOn, -1);
    EXPECT_EQ(Session.CallerAlarm, -1);
    EXPECT_EQ(Session.ExitToDos, -1);
    EXPECT_EQ(Session.SysopNext, 0);
    EXPECT_EQ(Session.NodeNumber, 0);

    // The reset also clears DropFilePath and DropKind, so the kind and the file have to be set
    // again after it. The record keeps its name and its 1830 seconds.
    Session = SessionState{};
    Session.DropKind = "PCB121";
    record.Text(8, "N ").Text(10, "L   ").Text(56, "Y ");
    PlaceDropFile("PCBOARD.SYS", record.Bytes());
    ReadPcb12("", "");
    EXPECT_EQ(Session.BaudRate, 1);
    EXPECT_EQ(Session.CommPort, 1);
    EXPECT_EQ(Session.GraphicsMode, 1);
    EXPECT_EQ(Session.SysopNext, -1);
    EXPECT_EQ(Session.ExitToDos, 0);
    EXPECT_EQ(Session.LogoffMinute, 630 + 30);
}

TEST_F(PcboardTest, WritesBack12SecondsLeftWithTheChatCreditOnce) {
    PcboardRecord record;
    record.Text(0, "0 ").Text(2, "0 ").Text(4, "0 ").Text(6, "0 ").Text(8, "  ").Text(10, "L   ");
    record.Single(76, 1830.0f);
    Session.DropKind = "PCB121";
    PlaceDropFile("PCBOARD.SYS", record.Bytes());
    ReadPcb12("", "");
    Session.SysopNext = -1;
    Session.BellFlag = -1;
    // A chat of four minutes, from 10:40 to 10:44, is given back to the caller.
    SetFakeTime(TenFifty - 600, CallDay);
    const double chatStart = CallClockSeconds();
    SetFakeTime(TenFifty - 360, CallDay);
    // Turns the time since chatStart into TimeCredit: 10:40 to 10:44 gives 4 minutes.
    CreditChatTime(chatStart);
    ASSERT_EQ(Session.TimeCredit, 4);
    SetFakeTime(TenFifty, CallDay);  // 10 of the 30 minutes left, and the 4 of the chat
    WritePcb12();
    PcboardRecord expected = record;
    // Log-off stays at minute 660, so at minute 650 there are 10 minutes left, and the credit
    // makes 14, or 840 seconds. Had the chat moved the log-off minute as well, it would count
    // twice and give 18.
    expected.Text(4, "-1").Text(8, "N ").Single(76, (10 + 4) * 60.0f);
    EXPECT_EQ(DropFileNow(), expected.Bytes());

    // Time that ran out is written as none.
    SetFakeTime(TenFifty + 3600, CallDay);
    // At 11:50, minute 710, the sum is 660 - 710 + 4 = -46, which has to be written as 0. The
    // flags have not changed since the first write, so the time is the one field that differs.
    WritePcb12();
    expected.Single(76, 0.0f);
    EXPECT_EQ(DropFileNow(), expected.Bytes());
}

TEST_F(PcboardTest, MissingOrShortFileEndsTheProgram) {
    Session.DropFilePath = directory_ + "/PCBOARD.SYS";
    // The comma expression runs in the death test's child: the exit handler has to be registered
    // before the reader ends the program, or the message would stay on the local screen and never
    // reach the standard error that the pattern is matched against.
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadPcb14("", "")), ::testing::ExitedWithCode(1),
                "Could not find \\( .*/PCBOARD.SYS \\)!");
    // 100 bytes fall short of the 128 that the kit owns; the message asks for those, not for the
    // 144 of a full record.
    PlaceDropFile("PCBOARD.SYS", LocalPcb14().Bytes().substr(0, 100));
    EXPECT_EXIT((PrintLocalScreenAtExit(), ReadPcb12("", "")), ::testing::ExitedWithCode(1),
                "too short: 128 bytes expected, 100 found");
}

TEST_F(PcboardTest, ShortFileAtClosingIsLeftAlone) {
    const std::string shortRecord = LocalPcb14().Bytes().substr(0, 100);
    PlaceDropFile("PCBOARD.SYS", shortRecord);
    // Called without a read before it, because reading this file would end the program. The writer
    // has to return, leave the 100 bytes as they are and report on the local screen.
    WritePcb14();
    EXPECT_EQ(DropFileNow(), shortRecord);
    EXPECT_NE(LocalScreenText().find("not updated"), std::string::npos) << LocalScreenText();
}

}  // namespace
