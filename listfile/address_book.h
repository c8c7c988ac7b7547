#pragma once
#include <vector>

#include "listfile/listing_addresses.h"
#include "listfile/listing_record.h"

// The list and its addresses as ListingFile changes them under its lock.
struct AddressBook {
    std::vector<ListingRecord> records;    // the whole list, record 1 first
    std::vector<StoredAddress> perRecord;  // one per record; address "" where it has none
    bool fileExists = false;               // the address file was there
};
