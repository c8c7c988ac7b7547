// DORINFO: 12 lines, most of them read whole.
#include <string>
#include <vector>

#include "kit/session/clock_helpers.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"

namespace {

// A rate line such as "2400 BAUD,N,8,1": the rate before the first blank and
// the data bits 8 places after it. A line without a blank is all rate.
void ReadRateLine(const std::string& line) {
    // In "2400 BAUD,N,8,1" the blank is at index 4, so the data bits are character 4 + 1 + 8 = 13,
    // counted from 1: the "8". Without a blank DataBits keeps the value it had.
    const auto blank = line.find(' ');
    Session.BaudRate = ToInt32(NumberItem(line.substr(0, blank)));
    if (blank != std::string::npos) Session.DataBits = CharacterValue(line, blank + 1 + 8);
}

}  // namespace

float ParseDorinfo(const DropFileLines& file) {
    const std::string& port = file.Line(4);
    Session.CommPort = CharacterValue(port, 4);
    ReadRateLine(file.Line(5));
    Session.FirstName = file.Line(7);
    Session.UserName = file.Line(7) + " " + file.Line(8);
    Session.City = file.Line(9);
    Session.GraphicsMode = ToReal(NumberItem(file.Line(10)));
    Session.Security = ToInt32(NumberItem(file.Line(11)));
    if (Session.BaudRate == 0 || port.substr(0, 4) == "COM0") {
        Session.BaudRate = 1;
        Session.CommPort = 0;
    }
    // These are not taken from the file, so they get fixed values here.
    Session.BellFlag = 0;
    Session.CallerAlarm = 0;
    Session.NodeNumber = 1;
    return ToReal(NumberItem(file.Line(12)));
}

void WriteDorinfo() {
    DropFileLines old;
    if (!ReadForWriteBack(10, old)) return;
    // First name and graphics mode are taken from the file again, so a change made to them during
    // the call is not written back.
    Session.FirstName = old.Line(7);
    Session.GraphicsMode = ToReal(NumberItem(old.Line(10)));
    FinishWriteBack(JoinLines(
        {
            old.Line(1),
            old.Line(2),
            old.Line(3),
            old.Line(4),
            old.Line(5),
            NumberForm(ToReal(NumberItem(old.Line(6)))),
            Session.FirstName,
            old.Line(8),
            Session.City.Str(),
            NumberForm(Session.GraphicsMode),
            NumberForm(Session.Security),
            NumberForm(MinutesLeft()),
        },
        old.lineEnd));
}
