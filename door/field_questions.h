#pragma once
#include <string>
#include <string_view>

#include "listfile/listing_record.h"

// One question about a listing field: the question, the width guide under it
// and the answer behind "=> ". Control characters cannot be typed into the
// answer: a stored one would act on every later caller's terminal.
std::string AskFieldQuestion(std::string_view question, ListingField field);
// The same for an answer of at most width characters.
std::string AskWidthQuestion(std::string_view question, std::size_t width);

// Asks question until the answer is an internet address or empty, telling
// why each other answer is refused; the address in the form it is kept in.
// keep is the one answer besides those that is taken as it is ("" for none).
std::string AskAddressQuestion(std::string_view question, std::string_view keep = {});
