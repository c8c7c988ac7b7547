#include "kit/terminal/macros.h"

#include "driver/system/clock.h"
#include "driver/system/whole_rounding.h"
#include "kit/session/clock_helpers.h"
#include "kit/session/number_form.h"
#include "kit/session/session_state.h"
#include "kit/session/text_helpers.h"
#include "kit/terminal/more_prompts.h"
#include "kit/terminal/output.h"
#include "kit/terminal/string_ops.h"

namespace {

std::string Count(int16_t value) { return Decimal(static_cast<int32_t>(value)); }

std::string SystemDate() {
    // A single reading supplies all three parts, so a date cannot be mixed from two days. The
    // remainders hold the parts to two, two and four digits, as in 10-04-2024.
    const ClockReading now = ReadClock();
    return ZeroPadded(now.month % 100, 2) + '-' + ZeroPadded(now.day % 100, 2) + '-' + ZeroPadded(now.year % 10000, 4);
}

// Fits a plain action to the table's signature. The empty result leaves nothing to show, since the
// action has already produced its own output.
std::string Action(void (*action)()) {
    action();
    return {};
}

struct Macro {
    std::string_view name;
    // A plain function pointer, so an entry's lambda cannot capture anything and must take its
    // data from Session or from calls.
    std::string (*expand)();
};

// In the order in which the names are tested.
const Macro Macros[] = {
    // Only DOOR32.SYS gives a handle; with the others the name stands for it.
    {"@ALIAS@", [] { return Session.UserAlias.empty() ? Session.UserName : Session.UserAlias; }},
    {"@BYTESLEFT@", [] { return Decimal(Session.BytesLeft); }},
    {"@BYTELIMIT@", [] { return Decimal(Session.ByteLimit); }},
    {"@CITY@", [] { return Session.City.Str(); }},
    {"@DATAPHONE@", [] { return Session.DataPhone.Str(); }},
    {"@DLBYTES@", [] { return Decimal(Session.DlBytes); }},
    {"@DLFILES@", [] { return Count(Session.DlFiles); }},
    {"@EXPDATE@", [] { return Session.ExpDate.Str(); }},
    {"@FIRST@", [] { return NameCapitals(Session.FirstName); }},
    {"@FIRSTU@", [] { return Session.FirstName; }},
    {"@HOMEPHONE@", [] { return Session.HomePhone.Str(); }},
    {"@KBLEFT@", [] { return Decimal(RoundTowardZero(Session.BytesLeft / 1024)); }},
    {"@LASTDATEON@", [] { return Session.LastDateOn.Str(); }},
    {"@LASTTIMEON@", [] { return Session.LastTimeOn.Str(); }},
    {"@MINLEFT@", [] { return Decimal(MinutesLeft()); }},
    {"@NUMTIMESON@", [] { return Count(Session.NumTimesOn); }},
    {"@SECURITY@", [] { return Decimal(Session.Security); }},
    {"@TIMELEFT@", [] { return Decimal(MinutesLeft()); }},
    {"@UPBYTES@", [] { return Decimal(Session.UpBytes); }},
    {"@UPFILES@", [] { return Count(Session.UpFiles); }},
    {"@USER@", [] { return Session.UserName; }},
    {"@BOARDNAME@", [] { return Session.BoardName; }},
    {"@NODE@", [] { return Decimal(Session.NodeNumber); }},
    {"@SYSDATE@", SystemDate},
    {"@SYSTIME@", ClockHourMinute},
    {"@BEEP@", [] { return Action(Beep); }},
    {"@CLS@", [] { return Action(ClearScreen); }},
    {"@MORE@", [] { return Action(MorePrompt); }},
    {"@WAIT@", [] { return Action(PressKeyPrompt); }},
};

}  // namespace

std::string ExpandMacro(std::string_view macro) {
    for (const Macro& entry : Macros)
        if (entry.name == macro) return entry.expand();
    // An unknown name gives the same empty text as an action, so a caller cannot tell the two
    // apart by the result.
    return {};
}
