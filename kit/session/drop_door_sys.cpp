// DOOR.SYS: 31 lines, one item each. Lines the board wrote after line 31 go
// back to it as they were, and so does every line the call did not change.
#include <string>
#include <type_traits>
#include <vector>

#include "kit/session/clock_helpers.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"

namespace {

float Real(const DropFileLines& file, std::size_t n) { return ToReal(NumberItem(file.Line(n))); }
std::string Text(const DropFileLines& file, std::size_t n) { return TextItem(file.Line(n)); }
bool IsYes(const DropFileLines& file, std::size_t n) { return Text(file, n) == "Y"; }

void ReadCallerLines(const DropFileLines& file) {
    Session.UserName = Text(file, 10);
    // Takes the line as it stands, without the item handling that the other text fields here get.
    Session.City = file.Line(11);
    Session.HomePhone = Text(file, 12);
    Session.DataPhone = Text(file, 13);
    Session.Password = Text(file, 14);
    Session.Security = ToInt32(NumberItem(file.Line(15)));
    Session.NumTimesOn = ToInt16(NumberItem(file.Line(16)));
    Session.LastDateOn = Text(file, 17);
    Session.GraphicsMode = Text(file, 20) == "GR" ? 1 : 0;
    Session.PageLength = ToInt16(NumberItem(file.Line(21)));
    // Keeps the first character; an empty item is fine, since substr(0, 1) of an empty string is
    // empty.
    Session.ExpertFlag = Text(file, 22).substr(0, 1);
    Session.Conferences = Text(file, 23);
    Session.Conference = ToInt16(NumberItem(file.Line(24)));
    Session.ExpirationDate = Text(file, 25);
    Session.UserRecordNumber = Real(file, 26);
    Session.Protocol = Text(file, 27);
    Session.UpFiles = ToInt16(NumberItem(file.Line(28)));
    Session.DlFiles = ToInt16(NumberItem(file.Line(29)));
    Session.DlBytes = NumberItem(file.Line(30));
    Session.ByteLimit = NumberItem(file.Line(31));
}

// The write-back is for a board that reads the file again: a line whose
// field still holds what was read from it goes back byte for byte, and a
// changed number takes the blanks the board put around the old one (none
// where it wrote none), not the kit's padded number form.

// The value a whole-number or real field takes from a line, as read.
template <typename Field>
Field AsRead(const std::string& line) {
    const double value = NumberItem(line);
    if constexpr (std::is_same_v<Field, int16_t>) return ToInt16(value);
    else if constexpr (std::is_same_v<Field, int32_t>) return ToInt32(value);
    else if constexpr (std::is_same_v<Field, float>) return ToReal(value);
    else return value;
}

template <typename Field>
std::string NumberLine(const std::string& old, Field now) {
    if (AsRead<Field>(old) == now) return old;
    const bool blankBefore = !old.empty() && old.front() == ' ';
    const bool blankAfter = !old.empty() && old.back() == ' ';
    std::string number = TrimBoth(Decimal(now));
    return (blankBefore ? " " : "") + number + (blankAfter ? " " : "");
}

// A text field: the old line while the field holds what was read from it,
// else the new text without the field's padding.
std::string TextLine(const std::string& old, const std::string& now, const std::string& read) {
    if (now == read) return old;
    return now.substr(0, now.find_last_not_of(' ') + 1);
}

template <std::size_t N>
std::string FixedLine(const std::string& old, const FixedText<N>& now, const std::string& readFrom) {
    return TextLine(old, now.Str(), FixedText<N>(readFrom).Str());
}

template <std::size_t N>
std::string FixedLine(const std::string& old, const FixedText<N>& now) {
    return FixedLine(old, now, TextItem(old));
}

std::string FlagLine(const std::string& old, float flag) {
    if ((flag == -1) == (TextItem(old) == "Y")) return old;
    return flag == -1 ? "Y" : "N";
}

// "GR", or for a caller without graphics "7E" on 7 data bits and "NG"
// otherwise: the line is never left out, since the board reads the lines
// after it by their place.
std::string GraphicsLine(const std::string& old) {
    const float wasGraphics = TextItem(old) == "GR" ? 1 : 0;
    if (Session.GraphicsMode == wasGraphics) return old;
    if (Session.GraphicsMode == 1) return "GR";
    return Session.DataBits == 7 ? "7E" : "NG";
}

}  // namespace

float ParseDoorSys(const DropFileLines& file) {
    const std::string port = Text(file, 1);
    Session.CommPort = CharacterValue(port, 4);
    if (port.substr(0, 4) == "COM0") {
        Session.BaudRate = 1;
        Session.CommPort = 0;
    }
    if (Session.BaudRate != 1) Session.BaudRate = ToInt32(NumberItem(file.Line(2)));
    Session.DataBits = Real(file, 3);
    Session.NodeNumber = Real(file, 4);
    if (IsYes(file, 5) && Session.BaudRate != 1) Session.BaudRate = 19200;
    // A "Y" turns the flag on; other text leaves it as it was before the parse. The same goes for
    // the next three.
    if (IsYes(file, 6)) Session.DisplayOn = -1;
    if (IsYes(file, 7)) Session.PrinterOn = -1;
    if (IsYes(file, 8)) Session.BellFlag = -1;
    if (IsYes(file, 9)) Session.CallerAlarm = -1;
    ReadCallerLines(file);
    SplitUserName();
    return Real(file, 19);
}

void WriteDoorSys() {
    DropFileLines old;
    if (!ReadForWriteBack(5, old)) return;
    Session.DataBits = Real(old, 3);
    const float minutes = MinutesLeft();

    // Lines 1, 2, 3 and 5 are the board's and go back as they came.
    std::vector<std::string> lines = {
        old.Line(1),
        old.Line(2),
        old.Line(3),
        NumberLine(old.Line(4), Session.NodeNumber),
        old.Line(5),
        FlagLine(old.Line(6), Session.DisplayOn),
        FlagLine(old.Line(7), Session.PrinterOn),
        FlagLine(old.Line(8), Session.BellFlag),
        FlagLine(old.Line(9), Session.CallerAlarm),
        TextLine(old.Line(10), Session.UserName, TextItem(old.Line(10))),
        FixedLine(old.Line(11), Session.City, old.Line(11)),
        FixedLine(old.Line(12), Session.HomePhone),
        FixedLine(old.Line(13), Session.DataPhone),
        FixedLine(old.Line(14), Session.Password),
        NumberLine(old.Line(15), Session.Security),
        NumberLine(old.Line(16), Session.NumTimesOn),
        FixedLine(old.Line(17), Session.LastDateOn),
        NumberLine(old.Line(18), minutes * 60),
        NumberLine(old.Line(19), minutes),
        GraphicsLine(old.Line(20)),
        NumberLine(old.Line(21), Session.PageLength),
        TextLine(old.Line(22), Session.ExpertFlag.Str(), Text(old, 22).substr(0, 1)),
        FixedLine(old.Line(23), Session.Conferences),
        NumberLine(old.Line(24), Session.Conference),
        FixedLine(old.Line(25), Session.ExpirationDate),
        NumberLine(old.Line(26), Session.UserRecordNumber),
        FixedLine(old.Line(27), Session.Protocol),
        NumberLine(old.Line(28), Session.UpFiles),
        NumberLine(old.Line(29), Session.DlFiles),
        NumberLine(old.Line(30), Session.DlBytes),
        NumberLine(old.Line(31), Session.ByteLimit),
    };
    for (std::size_t n = DoorSysLines + 1; n <= old.lines.size(); ++n) lines.push_back(old.Line(n));
    FinishWriteBack(JoinLines(lines, old.lineEnd));
}
