#pragma once
#include <cstdint>
#include <string>

// The kit's number form: a blank (zero and positive) or "-", the digits, a
// blank. Real fields keep 7 significant digits, double fields 16.
std::string NumberForm(float value);
std::string NumberForm(double value);
std::string NumberForm(int32_t value);
// The number form without its trailing blank: " 25", "-3".
std::string Decimal(float value);
std::string Decimal(double value);
std::string Decimal(int32_t value);
