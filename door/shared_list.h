#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lists boards share, as the door's import reads them: a "tarvell.json"
// that Tarvdump wrote on this or another board, or a terminal's
// "syncterm.lst" dialing directory. Texts come out in code page 437 (a
// character that has none becomes "?"), not yet cut to the fields' widths.

struct SharedAddress {
    std::string scheme;  // "telnet", "ssh" or "rlogin"
    std::string host;
    int port = 0;
};

struct SharedEntry {
    std::string name, phone, speed, software, comments;
    std::string enteredBy;  // empty: the import sets the sysop's name
    std::optional<SharedAddress> address;
};

enum class SharedListForm { TarvellJson, SynctermList };

struct SharedList {
    SharedListForm form = SharedListForm::TarvellJson;
    std::vector<SharedEntry> entries;
    // Sections of a dialing directory that are no internet board (a modem,
    // a serial line, a shell): nothing of them fits the list.
    int notInternet = 0;
};

// Reads bytes as either form; empty on success, else why the file is
// neither (nothing of it is then to be added).
std::string ReadSharedList(std::string_view bytes, SharedList& list);

std::string ReadTarvellJson(std::string_view bytes, SharedList& list);
std::string ReadSynctermList(std::string_view bytes, SharedList& list);
