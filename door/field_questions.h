#pragma once
#include <string>
#include <string_view>

#include "listfile/listing_record.h"

// One question about a listing field: the question, the width guide under it
// and the answer behind "=> ". Control characters cannot be typed into the
// answer: a stored one would act on every later caller's terminal.
std::string AskFieldQuestion(std::string_view question, ListingField field);
