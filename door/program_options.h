#pragma once
#include <string>

// What the first argument asks of the program itself. A board starts the
// door with a configuration file first; a person may ask for the usage text
// or the version instead. Any other word opening with "-" is the door's to
// take or to name as ignored (StartupOptions), never a configuration file.
enum class ProgramRequest { RunDoor, Help, Version, Watch, Import, Check, CheckShare };

ProgramRequest ReadProgramRequest(int argc, char** argv);

// The version shown by --version, the status line and the information screen.
inline constexpr const char* TarvellVersion = "1.03";

// The usage text, ending in a line end.
std::string UsageText();

// Answers a request other than RunDoor, Watch (the sysop's console:
// RunWatchCommand), Import (RunImportCommand), Check (RunCheckCommand) and
// CheckShare (RunCheckShareCommand) on standard output and ends the program:
// 0, or 1 when the answer could not be written.
[[noreturn]] void AnswerProgramRequest(ProgramRequest request);
