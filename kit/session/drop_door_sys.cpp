// DOOR.SYS: 31 lines, one item each. Lines the board wrote after line 31 go
// back to it as they were.
#include <string>
#include <vector>

#include "kit/session/clock_helpers.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"

namespace {

float Real(const DropFileLines& file, std::size_t n) { return ToReal(NumberItem(file.Line(n))); }
std::string Text(const DropFileLines& file, std::size_t n) { return TextItem(file.Line(n)); }
bool IsYes(const DropFileLines& file, std::size_t n) { return Text(file, n) == "Y"; }

void ReadCallerLines(const DropFileLines& file) {
    Session.UserName = Text(file, 10);
    Session.City = file.Line(11);
    Session.HomePhone = Text(file, 12);
    Session.DataPhone = Text(file, 13);
    Session.Password = Text(file, 14);
    Session.Security = ToInt32(NumberItem(file.Line(15)));
    Session.NumTimesOn = ToInt16(NumberItem(file.Line(16)));
    Session.LastDateOn = Text(file, 17);
    Session.GraphicsMode = Text(file, 20) == "GR" ? 1 : 0;
    Session.PageLength = ToInt16(NumberItem(file.Line(21)));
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

const char* YesNo(float flag) { return flag == -1 ? "Y" : "N"; }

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
    const int32_t rate = ToInt32(NumberItem(old.Line(2)));
    Session.DataBits = Real(old, 3);

    std::vector<std::string> lines = {
        Text(old, 1),
        NumberForm(rate),
        NumberForm(Session.DataBits),
        NumberForm(Session.NodeNumber),
        Text(old, 5),
        YesNo(Session.DisplayOn),
        YesNo(Session.PrinterOn),
        YesNo(Session.BellFlag),
        YesNo(Session.CallerAlarm),
        Session.UserName,
        Session.City.Str(),
        Session.HomePhone.Str(),
        Session.DataPhone.Str(),
        Session.Password.Str(),
        NumberForm(Session.Security),
        NumberForm(Session.NumTimesOn),
        Session.LastDateOn.Str(),
        NumberForm(MinutesLeft() * 60),
        NumberForm(MinutesLeft()),
    };
    if (Session.GraphicsMode == 1) lines.push_back("GR");
    else if (Session.GraphicsMode == 0 && Session.DataBits == 7) lines.push_back("7E");
    else if (Session.GraphicsMode == 0 && Session.DataBits == 8) lines.push_back("NG");
    const std::vector<std::string> rest = {
        NumberForm(Session.PageLength),
        Session.ExpertFlag.Str(),
        Session.Conferences.Str(),
        NumberForm(Session.Conference),
        Session.ExpirationDate.Str(),
        NumberForm(Session.UserRecordNumber),
        Session.Protocol.Str(),
        NumberForm(Session.UpFiles),
        NumberForm(Session.DlFiles),
        NumberForm(Session.DlBytes),
        NumberForm(Session.ByteLimit),
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    for (std::size_t n = DoorSysLines + 1; n <= old.lines.size(); ++n) lines.push_back(old.Line(n));
    FinishWriteBack(JoinLines(lines, old.lineEnd));
}
