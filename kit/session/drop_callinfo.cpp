// CALLINFO.BBS: the kit reads 29 lines; the write-back rewrites lines 1 to 28
// from the session and gives line 11 and every line from 29 on back as the
// board wrote them.
#include <string>
#include <vector>

#include "kit/session/clock_helpers.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"

namespace {

std::string Text(const DropFileLines& file, std::size_t n) { return TextItem(file.Line(n)); }
double Number(const DropFileLines& file, std::size_t n) { return NumberItem(file.Line(n)); }

// The board's rate codes; any other leaves BaudRate as it is.
void ReadRateCode(float code) {
    if (code == 0) Session.BaudRate = 2400;
    if (code == 1) Session.BaudRate = 300;
    if (code == 2) Session.BaudRate = 1200;
    if (code == 3) Session.BaudRate = 9600;
}

void ReadCallerLines(const DropFileLines& file) {
    Session.UserName = Text(file, 1);
    Session.City = file.Line(3);
    Session.Security = ToInt32(Number(file, 4));
    Session.GraphicsMode = Text(file, 6) == "COLOR" ? 1 : 0;
    Session.Password = Text(file, 7);
    Session.UserRecordNumber = ToReal(Number(file, 8));
    Session.CallinfoLine9 = ToInt16(Number(file, 9));
    Session.CallinfoLine10 = Text(file, 10);
    Session.Conferences = Text(file, 12);
    Session.CallinfoLine13 = ToInt16(Number(file, 13));
    Session.CallinfoLine14 = Number(file, 14);
    Session.ByteLimit = Number(file, 15);
    Session.DlBytes = Number(file, 16);
    Session.HomePhone = Text(file, 17);
    Session.LastDateOn = Text(file, 18);
    // Only NOVICE gives "N"; other text gives "Y" and goes back as EXPERT.
    Session.ExpertFlag = Text(file, 19) == "NOVICE" ? "N" : "Y";
    Session.Protocol = Text(file, 20);
    Session.CallinfoLine21 = Text(file, 21);
    Session.NumTimesOn = ToInt16(Number(file, 22));
    Session.PageLength = ToInt16(Number(file, 23));
    Session.CallinfoLine24 = ToInt16(Number(file, 24));
    Session.UpFiles = ToInt16(Number(file, 25));
    Session.DlFiles = ToInt16(Number(file, 26));
    Session.DataBits = Text(file, 27) == "7" ? 7 : 8;
}

}  // namespace

float ParseCallinfo(const DropFileLines& file) {
    ReadRateCode(ToReal(Number(file, 2)));
    ReadCallerLines(file);
    const std::string port = Text(file, 29);
    Session.CommPort = CharacterValue(port, port.size());
    // Has to follow the rate and the port, since it overrides both: code 0 and COM2 first give
    // 2400 and 2, then LOCAL turns them into 1 and 0. A BaudRate of 1 marks a local call, for
    // which OpenCallerLine opens no port unless LINE= named one.
    if (Text(file, 28) == "LOCAL") {
        Session.BaudRate = 1;
        Session.CommPort = 0;
    }
    SplitUserName();
    Session.BellFlag = 0;
    Session.CallerAlarm = 0;
    Session.NodeNumber = 1;
    return ToReal(Number(file, 5));
}

void WriteCallinfo() {
    DropFileLines old;
    if (!ReadForWriteBack(7, old)) return;
    // The code comes from the old file because BaudRate cannot give it back: an unlisted code
    // leaves no trace there, and a local call has overwritten it with 1.
    const float rateCode = ToReal(Number(old, 2));
    std::string dataBits = NumberForm(Session.DataBits);
    dataBits.pop_back();

    std::vector<std::string> lines = {
        Session.UserName,
        NumberForm(rateCode),
        Session.City.Str(),
        NumberForm(Session.Security),
        NumberForm(MinutesLeft()),
        Session.GraphicsMode == 1 ? "COLOR" : "MONO",
        Session.Password.Str(),
        NumberForm(Session.UserRecordNumber),
        NumberForm(Session.CallinfoLine9),
        Session.CallinfoLine10.Str(),
        old.Line(11),
        Session.Conferences.Str(),
        NumberForm(Session.CallinfoLine13),
        NumberForm(Session.CallinfoLine14),
        NumberForm(Session.ByteLimit),
        NumberForm(Session.DlBytes),
        Session.HomePhone.Str(),
        Session.LastDateOn.Str(),
        Session.ExpertFlag.View() == "N" ? "NOVICE" : "EXPERT",
        Session.Protocol.Str(),
        Session.CallinfoLine21.Str(),
        NumberForm(Session.NumTimesOn),
        NumberForm(Session.PageLength),
        NumberForm(Session.CallinfoLine24),
        NumberForm(Session.UpFiles),
        NumberForm(Session.DlFiles),
        dataBits,
        Session.BaudRate == 1 ? "LOCAL" : "REMOTE",
        old.Line(29),
    };
    // n counts from 1 like Line(), so the last line is lines.size() itself.
    for (std::size_t n = CallinfoLines + 1; n <= old.lines.size(); ++n) lines.push_back(old.Line(n));
    FinishWriteBack(JoinLines(lines, old.lineEnd));
}
