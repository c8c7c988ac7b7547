/*
 * Pins the exact text of NumberForm for float, double and integer values, blanks included, and
 * then reads such text back through NumberItem. The tables press on the edge where the plain form
 * gives way to the scaled one.
 */
#include "kit/session/number_form.h"

#include <gtest/gtest.h>

#include "kit/session/drop_file_lines.h"

#include <cstdint>
#include <limits>

namespace {

struct RealCase {
    float value;
    const char* expected;
};

TEST(NumberForm, RealFieldsKeepSevenDigits) {
    // 1e-7f needs six zeros and one digit after the point, seven in all, and stays plain; 1e-8f
    // would need eight and is scaled. 12345678 has eight digits, so it is rounded to seven and
    // scaled.
    const RealCase cases[] = {
        {0.0f, " 0 "},          {-0.0f, " 0 "},         {8.0f, " 8 "},
        {-1.0f, "-1 "},         {0.5f, " .5 "},         {-2.5f, "-2.5 "},
        {0.1f, " .1 "},         {1234567.0f, " 1234567 "}, {9999999.0f, " 9999999 "},
        {1e7f, " 1E+07 "},      {12345678.0f, " 1.234568E+07 "},
        {1e-7f, " .0000001 "},  {1e-8f, " 1E-08 "},     {1.5e-8f, " 1.5E-08 "},
        {-3e20f, "-3E+20 "},    {600.0f * 60.0f, " 36000 "},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberForm(c.value), c.expected) << c.value;
}

struct DoubleCase {
    double value;
    const char* expected;
};

TEST(NumberForm, DoubleFieldsKeepSixteenDigits) {
    // The same edge at 16 digits, with the letter D: 1e16 would take 17 digits. The exponent has
    // at least two digits and grows to three for 1e100.
    const DoubleCase cases[] = {
        {0.0, " 0 "},
        {999.0, " 999 "},
        {1234567890123456.0, " 1234567890123456 "},
        {.1234567890123456, " .1234567890123456 "},
        {12345678.0, " 12345678 "},
        {0.1, " .1 "},
        {-0.25, "-.25 "},
        {1e16, " 1D+16 "},
        {12345678901234567.0, " 1.234567890123457D+16 "},
        {1e-17, " 1D-17 "},
        {1e100, " 1D+100 "},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberForm(c.value), c.expected) << c.value;
}

TEST(NumberForm, IntegersAreWrittenWhole) {
    EXPECT_EQ(NumberForm(int32_t{0}), " 0 ");
    EXPECT_EQ(NumberForm(int32_t{19200}), " 19200 ");
    EXPECT_EQ(NumberForm(int32_t{-1}), "-1 ");
    // The smallest int32_t has no positive counterpart in 32 bits; NumberForm widens to 64 bits
    // before it changes the sign.
    EXPECT_EQ(NumberForm(std::numeric_limits<int32_t>::min()), "-2147483648 ");
    // An int16_t is promoted to int and so picks the integer overload, not a floating one.
    EXPECT_EQ(NumberForm(int16_t{-32768}), "-32768 ");
}

// What a writer puts into a drop file is read back as the same value by the
// next run's reader, the exponent forms included.
TEST(NumberForm, ReadsBackAsTheValueWritten) {
    const float reals[] = {2400, -1, 0, 999, 1.5f, -.25f, 19200, 1e7f, 2.5e12f, -3e20f, 1.5e-8f, 1e-7f};
    // ToReal narrows the parsed number to float first: 1.5e-8 held as a double does not equal
    // 1.5e-8f.
    for (const float value : reals) EXPECT_EQ(ToReal(NumberItem(NumberForm(value))), value) << NumberForm(value);
    const double doubles[] = {2400, -1, 0, 999, 1.5, 123456, 1e16, 2.5e20, 1e-17, -1e100};
    for (const double value : doubles) EXPECT_EQ(NumberItem(NumberForm(value)), value) << NumberForm(value);
    EXPECT_EQ(NumberItem(NumberForm(int32_t{-2147483647})), -2147483647);
}

}  // namespace
