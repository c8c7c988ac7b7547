#include "door/listing_record.h"

#include <cstring>

ListingRecord::ListingRecord() { std::memset(bytes, ' ', Size); }

std::string_view ListingRecord::Get(ListingField field) const {
    return {bytes + field.offset, field.width};
}

void ListingRecord::Set(ListingField field, std::string_view value) {
    for (std::size_t i = 0; i < field.width; ++i)
        bytes[field.offset + i] = i < value.size() ? value[i] : ' ';
}
