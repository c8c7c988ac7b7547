#pragma once
#include <string>

// The main menu's listing operations. Each returns to the menu.
void ViewListings();
void AddListing();
// Ends in the field menu, or, for the sysop's choice "6", in DeleteListing.
// True when a deletion replaced the data file.
bool ChangeListing();
// True when the entries were removed (the data file was replaced).
bool DeleteListing(const std::string& name);
