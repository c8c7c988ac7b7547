#pragma once
#include <string>

#include "export/export_list.h"

// "syncterm.lst": the entries with an internet address as the INI dialing
// directory the terminal reads, in code page 437 (the terminal's own font):
//
//   [Harbour Light BBS]
//   	ConnectionType=Telnet
//   	Address=bbs.example.org
//   	Port=2323
//   	Comment=Fido echoes, doors
//
// A section per board, named after it. The terminal keeps only the first of
// the sections whose names are equal regardless of letter case, trims blanks
// around a name, splits names at "|" and ends one at the last "]": a name
// that repeats gets " (2)", " (3)" and so on, and "[", "]" and "|" become
// "(", ")" and "/".
std::string BuildSynctermList(const ExportList& list, const RowProgress& beforeRow);

// The terminal's ConnectionType for an address scheme: "Telnet", "SSH" or "RLogin".
const char* SynctermConnectionType(AddressScheme scheme);
