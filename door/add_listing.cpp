/*
 * Builds a new entry from the caller's answers, one question at a time, in the shared
 * RecordBuffer, then appends it and logs the change. An empty name or phone number ends the
 * dialogue before anything is appended. The internet address does not go into the buffer; it is
 * handed to AppendEntry beside it.
 */
#include "door/data_file.h"
#include "door/door_state.h"
#include "door/field_questions.h"
#include "door/list_change_log.h"
#include "door/menu_operations.h"
#include "door/program_info.h"
#include "kit/session/session_state.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

void AddListing() {
    if (RefuseWhenReadOnly()) return;
    ClearScreen();
    const std::string name = AskFieldQuestion(
        "What is the BBS Name? @X0F[@X0EENTER @X0F= @X0EQuit@X0F]", ListingRecord::BbsName);
    if (name.empty()) return;
    RecordBuffer.Set(ListingRecord::BbsName, name);

    const std::string phone = AskFieldQuestion("What is the BBS Phone Number?", ListingRecord::PhoneNumber);
    // Quitting here leaves the new name in RecordBuffer, but the list itself is untouched.
    if (phone.empty()) return;
    RecordBuffer.Set(ListingRecord::PhoneNumber, phone);

    RecordBuffer.Set(ListingRecord::MaxBaud,
                     AskFieldQuestion("What is the highest Baud Rate? @X09[@X0F1200,2400,9600@X09]",
                                      ListingRecord::MaxBaud));
    ShowAbbreviations();
    RecordBuffer.Set(ListingRecord::Software,
                     UpperCase(AskFieldQuestion(
                         "What Software is this BBS running? @X09[@X0FEnter an Abbreviation@X09]",
                         ListingRecord::Software)));
    RecordBuffer.Set(ListingRecord::Comments,
                     AskFieldQuestion("What are some Highlights or Comments for this BBS?",
                                      ListingRecord::Comments));
    const std::string address = AskAddressQuestion("Internet address (host or host:port, Enter for none)?");
    // Taken from the session rather than asked, so the caller has no say in whose entry it
    // becomes.
    RecordBuffer.Set(ListingRecord::EnteredBy, Session.UserName);
    AppendEntry(address);
    LogListChange("added", RecordBuffer.Get(ListingRecord::BbsName));
    PrintText("BBS has been added!", 0, 1, 15);
}
