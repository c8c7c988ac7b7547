#pragma once
#include <cstddef>
#include <string>

// The list's screen pieces the operations share.
std::string Dashes(std::size_t count);  // a line of count box-drawing dashes
void ShowListHeading();                 // the heading and the rule
void ShowListRule();
void ShowListRow();  // the record buffer as one list row
void ShowEntry();    // cleared screen, heading, rule and the row
