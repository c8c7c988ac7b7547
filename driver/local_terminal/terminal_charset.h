#pragma once

// Whether the sysop's terminal takes UTF-8. It does unless the locale for
// character types (LC_ALL, LC_CTYPE or LANG, the first one set) names another
// character set, such as ISO-8859-1: such a terminal is taken to show code
// page 437 bytes as they stand. The C and POSIX locales name none, and a
// locale that is not installed tells nothing: both keep UTF-8.
bool TerminalTakesUtf8();
