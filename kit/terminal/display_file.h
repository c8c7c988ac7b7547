#pragma once
#include <string>

// Shows a text file to the caller, colour codes and macros acting.
// name: the file name without extension; graphicsFlag 1: the file name
// followed by "G" instead when the caller has ANSI and that file exists;
// morePrompts non-zero: the More prompt every 24 lines; pressAtEnd 1: the
// Press-any-key prompt at the end. A blank, Ctrl-K or Ctrl-X from either
// side stops the file unless Session.NoAbortKeys is set.
void DisplayFile(const std::string& name, int graphicsFlag, int morePrompts, int pressAtEnd);
