#include "export/export_list.h"

#include "listfile/cp437_text.h"

std::string_view TrimmedField(const ListingRecord& entry, ListingField field) {
    std::string_view text = entry.Get(field);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string FieldUtf8(const ListingRecord& entry, ListingField field) {
    return Cp437ToUtf8(TrimmedField(entry, field));
}
