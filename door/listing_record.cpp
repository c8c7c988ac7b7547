/*
 * Fills and compares the fixed-width, blank-padded fields that a listing keeps in its byte array.
 */
#include "door/listing_record.h"

#include <cstring>

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

ListingRecord::ListingRecord() { std::memset(bytes, ' ', Size); }

void ListingRecord::Set(ListingField field, std::string_view value) {
    // A longer value is cut at the field width; a shorter one overwrites the old text with blanks.
    for (std::size_t i = 0; i < field.width; ++i)
        bytes[field.offset + i] = i < value.size() ? value[i] : ' ';
}

bool ListingRecord::NameStartsWith(std::string_view search) const {
    const std::string_view name = Get(BbsName);
    // Keeps name[i] in bounds below; an empty search matches every entry.
    if (search.size() > name.size()) return false;
    for (std::size_t i = 0; i < search.size(); ++i)
        if (UpperAscii(name[i]) != UpperAscii(search[i])) return false;
    return true;
}

bool ListingRecord::IsEnteredBy(std::string_view name) const {
    std::string_view stored = Get(EnteredBy);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    // Unlike the name search, this comparison is case-sensitive.
    return stored == name;
}
