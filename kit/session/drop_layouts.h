#pragma once
#include <string>
#include <string_view>

#include "kit/session/drop_file_lines.h"

// What each reader takes from its layout: the session fields filled from the
// file's contents (BaudRate, CommPort and DataBits included) and the minutes
// left that the file gives. The readers of drop_files.h run these between the
// shared opening and ending.
float ParsePcb14(std::string_view record);
float ParsePcb12(std::string_view record);
// The lines DOOR.SYS, CALLINFO.BBS and DORINFO1.DEF hold at least.
constexpr std::size_t DoorSysLines = 31;
constexpr std::size_t CallinfoLines = 29;
constexpr std::size_t DorinfoLines = 12;
float ParseDoorSys(const DropFileLines& file);
float ParseCallinfo(const DropFileLines& file);
float ParseDorinfo(const DropFileLines& file);
// DOOR32.SYS fills the caller's fields; the line (comm type and handle) is
// the reader's. A file that is not in the layout is told by its first wrong
// line ("line 1: ... expected, "X" found"); "" when all is well.
float ParseDoor32(const DropFileLines& file);
std::string Door32Problem(const DropFileLines& file);

// Size of the PCBOARD.SYS record the kit reads and writes back.
constexpr std::size_t PcboardRecordSize = 128;
