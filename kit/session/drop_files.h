#pragma once
#include <string>
#include <string_view>

// Readers fill the session from the drop file and, for a remote caller, open
// the port; a missing or short file ends the program with a message.
void ReadPcb14(const std::string& irqText, const std::string& addrText);
void ReadPcb12(const std::string& irqText, const std::string& addrText);
// DOOR.SYS ("DOORSYS"), DORINFO1.DEF ("RBBS") and CALLINFO.BBS ("WILDCAT"),
// the layouts of lines that are read the same way; false for another kind.
bool ReadLineDropFile(std::string_view kind, const std::string& irqText, const std::string& addrText);
// DOOR32.SYS: no write-back (the format has none).
void ReadDoor32(const std::string& irqText, const std::string& addrText);

// Writers put the session back into the drop file in the layout it was read in.
void WritePcb14();
void WritePcb12();
void WriteDoorSys();
void WriteCallinfo();
void WriteDorinfo();
