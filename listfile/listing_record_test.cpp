/*
 * Checks how record fields are stored and compared: padding and cutting, removal of control
 * characters, the prefix search on BbsName and the exact comparison on EnteredBy. The records are
 * built in memory, so no list file is involved.
 */
#include "listfile/listing_record.h"

#include <gtest/gtest.h>

#include <string>

TEST(ListingRecordTest, FieldsArePaddedOrCutToTheirWidth) {
    ListingRecord record;
    record.Set(ListingRecord::MaxBaud, "14400");
    record.Set(ListingRecord::Software, "TAG");
    EXPECT_EQ(record.Get(ListingRecord::MaxBaud), "1440");
    EXPECT_EQ(record.Get(ListingRecord::Software), "TAG  ");
    // MaxBaud starts at byte 37, so the blanks before it are the two untouched fields; 37 + 4 + 5
    // + 58 make up the 104 bytes.
    EXPECT_EQ(std::string(record.bytes, ListingRecord::Size),
              std::string(37, ' ') + "1440TAG  " + std::string(58, ' '));
}

TEST(ListingRecordTest, ControlCharactersAreNeverStored) {
    // The second value needs its explicit length of 6, as the embedded NUL would otherwise end it
    // after A; its literal is split because C is a hex digit and would extend \x7F. The last value
    // has 40 ESC bytes, more than the field's 30, and its text must still be stored.
    const struct {
        std::string value;
        std::string stored;  // before its blanks
    } cases[] = {
        {"\x1B[2J\x1B[5mMIRA\x07 CASTELL\r\n", "[2J[5mMIRA CASTELL"},
        {std::string("A\0B\x7F" "C\x1F", 6), "ABC"},
        {"\x80\xFFPC-8 bytes stay", "\x80\xFFPC-8 bytes stay"},
        {std::string(40, '\x1B') + "Late", "Late"},
    };
    // Taken by copy because stored is padded to the field's width below.
    for (auto c : cases) {
        ListingRecord record;
        record.Set(ListingRecord::EnteredBy, c.value);
        c.stored.resize(ListingRecord::EnteredBy.width, ' ');
        EXPECT_EQ(record.Get(ListingRecord::EnteredBy), c.stored);
    }
}

TEST(ListingRecordTest, NameSearchIsAnUpperCasePrefixOfTheWholeField) {
    // The search of 26 characters is one longer than the field and can never match.
    struct Case {
        const char* stored;
        std::string search;
        bool matches;
    } cases[] = {
        {"Night Owl", "night", true},
        {"Night Owl", "NIGHT OWL", true},
        {"Night Owl", "Night Owl   ", true},  // trailing blanks of the field count
        {"Night Owl", "Owl", false},
        {" Harbour", "Harbour", false},  // a stored leading blank must be typed
        {" Harbour", " harb", true},
        {"\x84tude", "\x8Etude", false},  // only a-z change case
        {"Night Owl", std::string(26, 'N'), false},
    };
    for (const Case& c : cases) {
        const ListingRecord record = [&] {
            ListingRecord r;
            r.Set(ListingRecord::BbsName, c.stored);
            return r;
        }();
        EXPECT_EQ(record.NameStartsWith(c.search), c.matches) << c.stored << " / " << c.search;
    }
}

TEST(ListingRecordTest, OwnershipComparesTheStoredNameExactly) {
    ListingRecord record;
    record.Set(ListingRecord::EnteredBy, "Mira Castell");
    EXPECT_TRUE(record.IsEnteredBy("Mira Castell"));
    EXPECT_FALSE(record.IsEnteredBy("MIRA CASTELL"));
    EXPECT_FALSE(record.IsEnteredBy("Mira"));
    const std::string longName = "Bartholomew Augustin Vanderlinde";  // 32 characters, stored cut to 30
    record.Set(ListingRecord::EnteredBy, longName);
    // The stored name ends in "Vanderlin", so it differs from the full one.
    EXPECT_FALSE(record.IsEnteredBy(longName));
}
