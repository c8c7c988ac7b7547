#pragma once
#include <string>
#include <string_view>

// The call log: a record of what happened on every node, for the sysop.
// Each event is one line, "2026-12-25 06:41:07 node 3 pid 4711: text",
// appended to a file opened with O_APPEND under a lock on the whole file, so
// that the nodes of a board may share one log and their lines never mix. A
// line is written whole or not at all: on a full disk the part written is
// cut back, the failure is told once and the call goes on. The door creates
// the file only as a new file of its own (mode 0600, exclusively, never
// through a link; an existing log keeps its mode) and opens an existing one
// without following a link: it runs in directories that other users may
// write. The log holds text only: UTF-8 as given, with control characters
// (C0, DEL, C1) and bytes that are no UTF-8 shown as "?", so that no
// caller's name can forge a line or send escape sequences to the terminal
// the log is read on; text in code page 437 is converted before it is logged.
//
// On standard error ("LOG=-") under systemd, where standard error is the
// journal (JOURNAL_STREAM names it, see sd-daemon(3)), a line is its text
// behind the node and a "<N>" priority prefix: the journal stamps it itself.
//
// The log is off until ChooseCallLog; the call goes on without a log that
// cannot be opened. A later failure to write is told once on the local screen
// (standard error without a sysop terminal).

// "LOG=" as given: "" for tarvell.log in the current directory, a path, "-"
// for standard error, "OFF" (any letter case) for none. Returns "" or the
// sentence telling the sysop why the log cannot be written.
std::string ChooseCallLog(const std::string& setting);

// How much a line matters, numbered as syslog numbers it.
enum class LogPriority { Error = 3, Warning = 4, Info = 6 };
void LogEvent(std::string_view text, LogPriority priority = LogPriority::Info);
// True when the log goes to standard error.
bool CallLogOnStandardError();
// A line for standard error (a line end is added), with its priority prefix
// when standard error is the journal.
void WriteStandardErrorLine(std::string_view line, LogPriority priority);

// The call has started: the caller, the line and rate, the drop file.
void LogCallStart(const std::string& lineName);
// Logs the end with its reason ("" when the caller quit) and the minutes
// since the start; any other reason is also shown on the sysop's terminal
// once the door has given it back.
void LogCallEnd(const std::string& reason);
