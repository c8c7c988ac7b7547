#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "listfile/listing_addresses.h"

// The lists boards share, as the door's import reads them: a "tarvell.json"
// that Tarvdump wrote on this or another board, or a terminal's
// "syncterm.lst" dialing directory. Texts come out in code page 437 (a
// character that has none becomes "?"), not yet cut to the fields' widths.

struct SharedEntry {
    std::string name, phone, speed, software, comments;
    std::string enteredBy;  // empty: the import sets the sysop's name
    std::string address;    // as AddressText gives it; "" for none
    AddressCheck check;     // the last check's results, as far as the file tells them
};

enum class SharedListForm { TarvellJson, SynctermList };

struct SharedList {
    SharedListForm form = SharedListForm::TarvellJson;
    std::vector<SharedEntry> entries;
    // Sections of a dialing directory that are no internet board (a modem,
    // a serial line, a shell): nothing of them fits the list.
    int notInternet = 0;
    // Entries whose address is not one (listfile/board_address.h): left out.
    int badAddress = 0;
};

// Reads bytes as either form; empty on success, else why the file is
// neither (nothing of it is then to be added).
std::string ReadSharedList(std::string_view bytes, SharedList& list);

std::string ReadTarvellJson(std::string_view bytes, SharedList& list);
std::string ReadSynctermList(std::string_view bytes, SharedList& list);

// The address a scheme ("telnet", "ssh", "rlogin", any letter case), host and
// port make, as AddressText gives it; "" when they make none.
std::string SharedAddressText(const std::string& scheme, const std::string& host, long port);
