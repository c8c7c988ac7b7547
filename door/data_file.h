#pragma once
#include <string>

#include "listfile/listing_addresses.h"
#include "listfile/listing_record.h"

// The door's use of the list file "tarvell.dat" through the record buffer.
// A file that cannot be opened, read or written ends the call through
// CloseDoor with a message; nothing already stored is lost.
// A list the door may not write is opened for reading only: listing and
// searching work, and RefuseWhenReadOnly stops the changes.
void OpenDataFile();
// When the list may only be read, tells the caller so (and waits for Enter)
// and returns true.
bool RefuseWhenReadOnly();
int EntryCount();
// Fills RecordBuffer from record n; false when the entry is no longer there
// (another node removed entries meanwhile).
bool ReadEntry(int n);
// The three changes below are the only ways the door changes the list.
// Appends RecordBuffer as the new last entry, with address ("" for none).
void AppendEntry(const std::string& address);
// Writes RecordBuffer over the entry read as record n, which held `asRead`,
// wherever it stands now (n receives that); false (nothing written) when
// another node changed or deleted that entry meanwhile.
bool RewriteEntry(int& n, const ListingRecord& asRead);
// Gives the entry read as record n (asRead) the address ("" removes it), as
// RewriteEntry finds it; false when the entry was changed or deleted meanwhile.
bool SetEntryAddress(int& n, const ListingRecord& asRead, const std::string& address);
// Reads the addresses of the whole list, for AddressOfEntry.
void LoadEntryAddresses();
// The address of record n as last loaded, when RecordBuffer holds what that
// record held then; null otherwise.
const StoredAddress* AddressOfEntry(int n);
// Replaces the data file with a copy that lacks every entry whose whole
// 25-character name is `name`; the number of entries removed.
int RemoveEntriesNamed(const std::string& name);
