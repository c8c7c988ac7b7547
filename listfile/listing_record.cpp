/*
 * Builds and compares fixed-width list entries in place: the constructor blanks the bytes, Set
 * overwrites one field's whole width, and both comparisons read their field back through Get.
 */
#include "listfile/listing_record.h"

#include <cstring>

#include "listfile/upper_case.h"

namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

}  // namespace

ListingRecord::ListingRecord() { std::memset(bytes, ' ', Size); }

void ListingRecord::Set(ListingField field, std::string_view value) {
    std::size_t stored = 0;
    for (const char c : value) {
        // The width limits stored characters only, so dropped control characters use up none of
        // it.
        if (stored == field.width) break;
        if (!IsControl(c)) bytes[field.offset + stored++] = c;
    }
    for (; stored < field.width; ++stored) bytes[field.offset + stored] = ' ';
}

bool ListingRecord::NameStartsWith(std::string_view search) const {
    const std::string_view name = Get(BbsName);
    // Also keeps name[i] in range below.
    if (search.size() > name.size()) return false;
    for (std::size_t i = 0; i < search.size(); ++i)
        if (UpperAscii(name[i]) != UpperAscii(search[i])) return false;
    return true;
}

bool ListingRecord::IsEnteredBy(std::string_view name) const {
    std::string_view stored = Get(EnteredBy);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    return stored == name;
}
