#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// One entry of the list file "tarvell.dat": 104 bytes, six fixed-width
// code page 437 text fields, no separators.
struct ListingField {
    std::size_t offset;
    std::size_t width;
};

struct ListingRecord {
    static constexpr std::size_t Size = 104;
    static constexpr ListingField BbsName{0, 25};
    static constexpr ListingField PhoneNumber{25, 12};
    static constexpr ListingField MaxBaud{37, 4};
    static constexpr ListingField Software{41, 5};
    static constexpr ListingField Comments{46, 28};
    static constexpr ListingField EnteredBy{74, 30};

    char bytes[Size];

    ListingRecord();  // all blanks

    // The field as stored, full width, trailing blanks included.
    std::string_view Get(ListingField field) const { return {bytes + field.offset, field.width}; }
    // Stores value without its control characters (below 32, and 127: a
    // stored one would act on the terminal of everyone who lists it, whatever
    // brought it in), cut to the field's width or padded with blanks.
    void Set(ListingField field, std::string_view value);

    // The search rule: the first search.size() characters of BbsName (its
    // trailing blanks count) equal search, both turned to upper case (a-z only).
    bool NameStartsWith(std::string_view search) const;
    // Ownership: EnteredBy without its trailing blanks equals name exactly.
    bool IsEnteredBy(std::string_view name) const;

    bool operator==(const ListingRecord& other) const = default;
};
