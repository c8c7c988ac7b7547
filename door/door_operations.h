#pragma once
#include <string>

// The main menu's operations. Each returns to the menu.
void ViewListings();
void AddListing();
// Ends in the field menu, or, for the sysop's choice "6", in DeleteListing.
// True when a deletion replaced the data file.
bool ChangeListing();
// True when the entries were removed (the data file was replaced).
bool DeleteListing(const std::string& name);
void ShowProgramInfo();

// Screens the operations share.
void ShowAbbreviations();  // eight lines in all
void PressEnterPause();
void ShowListHeading();    // the heading and the rule
void ShowListRule();
void ShowListRow();        // the record buffer as one list row
void ShowEntry();          // cleared screen, heading, rule and the row
