#pragma once
#include <cstddef>
#include <string>

// The list's screen pieces the operations share.
std::string Dashes(std::size_t count);  // a line of count box-drawing dashes
void ShowListHeading();                 // the heading and the rule
void ShowListRule();
void ShowListRow();  // the record buffer as one list row
// The record buffer, read as record n, as its list row, and its address row
// when it has an address; the number of rows shown.
int ShowListEntry(int n);
void ShowEntry(int n);  // cleared screen, heading, rule and the entry, its addresses read anew
