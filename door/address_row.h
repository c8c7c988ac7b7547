#pragma once
#include <string>

#include "listfile/listing_addresses.h"

// The second row of a listed entry that has an internet address: the
// address, then what the last check found. A board that answered shows
// "answered" and the day of its last answer; one that has not answered since
// its last answer (or since it was first tried) shows "no answer since" and
// that day, in red once the check has found no answer for 30 days; before
// the first check the address stands alone.

// The check's part of the row, "" before the first check; red tells its colour.
std::string CheckResultText(const AddressCheck& check, bool& red);
// Prints the row for address, as wide as the list's rows.
void ShowAddressRow(const StoredAddress& address);
