// PCBOARD.SYS in its 14.x and 12.x layouts: one 128-byte record of fixed-width
// texts and little-endian numbers. Bytes the kit does not use, and any bytes
// after the record, go back to the board unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"

namespace {

int16_t Int16At(std::string_view record, std::size_t at) {
    // The bytes go through uint8_t first, since a plain char may be negative and its sign bits
    // would spoil the high byte. Bytes 2C 01 give 300, and FF FF gives -1.
    const auto low = static_cast<uint8_t>(record[at]);
    const auto high = static_cast<uint8_t>(record[at + 1]);
    return static_cast<int16_t>(low | (high << 8));
}

int32_t Int32At(std::string_view record, std::size_t at) {
    uint32_t value = 0;
    // Starts at the highest byte, which is stored last, and shifts it up as the lower ones follow.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(record[at + i]);
    return static_cast<int32_t>(value);
}

float SingleAt(std::string_view record, std::size_t at) {
    const auto bits = static_cast<uint32_t>(Int32At(record, at));
    float value;
    // The four bytes are an IEEE single, so the bits are copied as they are; a conversion would
    // turn the integer into a number of the same size.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutInt16(std::string& record, std::size_t at, int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    record[at] = static_cast<char>(bits & 0xFF);
    record[at + 1] = static_cast<char>(bits >> 8);
}

void PutInt32(std::string& record, std::size_t at, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i, bits >>= 8) record[at + i] = static_cast<char>(bits & 0xFF);
}

void PutSingle(std::string& record, std::size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt32(record, at, static_cast<int32_t>(bits));
}

float ValueAt(std::string_view record, std::size_t at, std::size_t width) {
    return ToReal(NumberItem(record.substr(at, width)));
}

std::string WithoutRightBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1));
}

// Gives 0 to 255, where a plain char could turn codes from 128 up negative.
int CodeAt(std::string_view record, std::size_t at) { return static_cast<uint8_t>(record[at]); }

// The four two-character flags, in the order of the record.
void ReadFlags(std::string_view record) {
    Session.DisplayOn = ValueAt(record, 0, 2);
    Session.PrinterOn = ValueAt(record, 2, 2);
    Session.BellFlag = ValueAt(record, 4, 2);
    Session.CallerAlarm = ValueAt(record, 6, 2);
}

void ReadSysopFlag(char flag) {
    // Sets a field only for its own letter and clears neither, so any other character leaves both
    // as they were.
    if (flag == 'N') Session.SysopNext = -1;
    if (flag == 'X') Session.ExitToDos = -1;
}

// A flag's number without its leading blank, left-aligned in two characters.
void PutFlag(std::string& record, std::size_t at, float value) {
    std::string text = NumberForm(value);
    text.pop_back();
    if (text.front() == ' ') text.erase(0, 1);
    // Exactly two characters replace two, so the offsets of all later fields stay put. A longer
    // number would be cut to its first two characters.
    text.resize(2, ' ');
    record.replace(at, 2, text);
}

void WriteFlags(std::string& record) {
    PutFlag(record, 4, Session.BellFlag);
    PutFlag(record, 6, Session.CallerAlarm);
    PutFlag(record, 0, Session.DisplayOn);
    PutFlag(record, 2, Session.PrinterOn);
}

// "N" when the sysop wants the board next, then "X" (which wins) when the
// board exits to DOS, blanks when neither; other values leave the field.
void WriteSysopFlag(std::string& record, std::size_t width) {
    auto put = [&](char flag) {
        // The whole field is blanked before the letter goes in, so a second call leaves no trace
        // of the first. The field is one character wide in the 14.x layout and two in 12.x.
        record.replace(8, width, std::string(width, ' '));
        record[8] = flag;
    };
    if (Session.SysopNext == -1) put('N');
    if (Session.ExitToDos == -1) put('X');
    if (Session.SysopNext == 0 && Session.ExitToDos == 0) put(' ');
}

}  // namespace

float ParsePcb14(std::string_view record) {
    float rate = ValueAt(record, 13, 5);
    // The field at 18 is a second source for the rate, used only when the first holds 0 or no
    // number. An "L" at its start marks a local caller and overrides both.
    if (rate == 0) rate = ValueAt(record, 18, 5);
    Session.BaudRate = record[18] == 'L' ? 1 : ToInt32(rate);
    Session.Password = record.substr(40, 12);
    Session.MessageNumber = Int32At(record, 121);
    Session.ByteLimit = Int16At(record, 63);
    Session.UserRecordNumber = Int16At(record, 23);
    Session.ComPortName = std::string("COM") + record[125] + ":";
    Session.UserName = WithoutRightBlanks(record.substr(84, 25));
    SplitUserName();
    Session.GraphicsMode = record[11] == 'Y' ? 1 : 0;
    // Only a "7" sets the data bits; with any other character the session keeps the value it had.
    if (record[11] == '7') Session.DataBits = 7;
    const float minutesLeft = Int16At(record, 109);
    Session.CommPort = CharacterValue(Session.ComPortName, 4);
    // A port character of "0" or blank also means a local caller. The check comes after the rate
    // and port are stored, because it replaces both.
    if (Session.ComPortName == "COM0:" || Session.ComPortName == "COM :") {
        Session.BaudRate = 1;
        Session.CommPort = 0;
    }
    ReadFlags(record);
    ReadSysopFlag(record[8]);
    Session.NodeNumber = static_cast<float>(CodeAt(record, 111));
    Session.Conference = static_cast<int16_t>(CodeAt(record, 65));
    return minutesLeft;
}

float ParsePcb12(std::string_view record) {
    Session.BaudRate = record[10] == 'L' ? 1 : ToInt32(ValueAt(record, 10, 4));
    // This layout's port is not read from the record: the drop file kind chosen for the session
    // decides between COM1 and COM2.
    Session.ComPortName = Session.DropKind == "PCB121" ? "COM1:" : "COM2:";
    Session.UserRecordNumber = Int16At(record, 70);
    Session.UserName = WithoutRightBlanks(record.substr(14, 27));
    SplitUserName();
    Session.GraphicsMode = record[56] == 'Y' ? 1 : 0;
    // The record holds seconds, and a started minute does not count: 1799 seconds give 29 minutes.
    // WritePcb12 multiplies by 60 on the way back.
    const float minutesLeft = static_cast<float>(RoundDown(SingleAt(record, 76) / 60));
    Session.CommPort = Session.ComPortName == "COM1:" ? 1 : 2;
    ReadFlags(record);
    ReadSysopFlag(record[8]);
    return minutesLeft;
}

void ReadPcb14(const std::string& irqText, const std::string& addrText) {
    ReaderOpening();
    // The parser indexes the record directly, up to offset 125, so it depends on having the full
    // 128 bytes; a shorter file ends the program here.
    const std::string record = ReadDropFileBytesOrEnd(PcboardRecordSize);
    ReaderEnding(irqText, addrText, ParsePcb14(record));
}

void ReadPcb12(const std::string& irqText, const std::string& addrText) {
    ReaderOpening();
    const std::string record = ReadDropFileBytesOrEnd(PcboardRecordSize);
    ReaderEnding(irqText, addrText, ParsePcb12(record));
}

void WritePcb14() {
    std::string file;
    // `file` receives the old contents and is changed in place, which is how bytes the kit does
    // not use are carried over. On false nothing is written.
    if (!ReadBytesForWriteBack(PcboardRecordSize, file)) return;
    const int16_t creditMinutes = Int16At(file, 78);
    PutInt32(file, 121, Session.MessageNumber);
    WriteFlags(file);
    WriteSysopFlag(file, 1);
    // The session's credit is added to what the file already held, and the sum is kept within 16
    // bits: 32760 plus 20 is stored as 32767. The old value is read again on each call, so a
    // second write-back would add the credit again.
    PutInt16(file, 78, ToInt16(creditMinutes + static_cast<double>(Session.TimeCredit)));
    // The replacement has to be 12 characters long, or everything after the password would shift.
    file.replace(40, 12, Session.Password.View());
    FinishWriteBack(file);
}

void WritePcb12() {
    std::string file;
    if (!ReadBytesForWriteBack(PcboardRecordSize, file)) return;
    WriteFlags(file);
    WriteSysopFlag(file, 2);
    // The chat minutes are already in MinutesLeft: CreditChatTime moved the
    // log-off minute when it added them to TimeCredit.
    Session.MinutesLeftNow = MinutesLeft();
    // Written as a negated comparison so that NaN becomes 0 too, along with negative minutes.
    if (!(Session.MinutesLeftNow > 0)) Session.MinutesLeftNow = 0;
    // Back to seconds in the same four bytes ParsePcb12 reads, so 10 minutes are stored as 600.
    PutSingle(file, 76, Session.MinutesLeftNow * 60);
    FinishWriteBack(file);
}
