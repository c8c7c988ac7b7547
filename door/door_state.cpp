/*
 * Defines the door's shared globals; RecordBuffer starts out as all blanks.
 */
#include "door/door_state.h"

bool IsSysop = false;
std::string CallerName;
std::string MenuChoice;
int ListedLines = 0;
int KeptCount = 0;
ListingRecord RecordBuffer;
