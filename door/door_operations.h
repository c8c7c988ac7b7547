#pragma once
#include <string>
#include <string_view>

// The main menu's operations. Each returns to the menu.
void ViewListings();
void AddListing();
// Ends in the field menu, or, for the sysop's choice "6", in DeleteListing.
// True when a deletion replaced the data file.
bool ChangeListing();
// True when the entries were removed (the data file was replaced).
bool DeleteListing(const std::string& name);
void ShowProgramInfo();
// A stored change for the call log: JOHN CALLER added "HARBOUR LIGHT", the
// entry named by its 25-character name field.
void LogListChange(const char* action, std::string_view boardName);

// Screens the operations share.
std::string Dashes(std::size_t count);  // a line of count box-drawing dashes
void ShowAbbreviations();  // eight lines in all
void PressEnterPause();
void ShowListHeading();    // the heading and the rule
void ShowListRule();
void ShowListRow();        // the record buffer as one list row
void ShowEntry();          // cleared screen, heading, rule and the row
