#include "kit/session/number_form.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/session/text_helpers.h"

namespace {

// The digits of a finite, positive value rounded to `significant` digits,
// without trailing zeros, and the number of digits before the decimal point
// (zero or negative when the value is below 1).
struct Decimal {
    std::string digits;
    int pointAt = 0;
};

Decimal Round(double value, int significant) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", significant - 1, value);
    Decimal result;
    const char* exponent = std::strchr(text, 'e');
    for (const char* c = text; c != exponent; ++c)
        if (*c != '.') result.digits += *c;
    while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
    result.pointAt = std::atoi(exponent + 1) + 1;
    return result;
}

// Digits needed to write the value without an exponent.
int PlainLength(const Decimal& d) {
    const int count = static_cast<int>(d.digits.size());
    if (d.pointAt >= count) return d.pointAt;
    if (d.pointAt > 0) return count;
    return -d.pointAt + count;
}

std::string Plain(const Decimal& d) {
    const int count = static_cast<int>(d.digits.size());
    if (d.pointAt >= count) return d.digits + std::string(d.pointAt - count, '0');
    if (d.pointAt > 0) return d.digits.substr(0, d.pointAt) + "." + d.digits.substr(d.pointAt);
    return "." + std::string(-d.pointAt, '0') + d.digits;
}

std::string Scaled(const Decimal& d, char letter) {
    std::string text = d.digits.substr(0, 1);
    if (d.digits.size() > 1) text += "." + d.digits.substr(1);
    const int exponent = d.pointAt - 1;
    return text + letter + (exponent < 0 ? '-' : '+') + ZeroPadded(std::abs(exponent), 2);
}

// A number is written without an exponent whenever that takes no more digits
// than the type keeps; beyond that it is written scaled.
std::string Form(double value, int significant, char letter) {
    const std::string sign = value < 0 ? "-" : " ";
    if (value == 0) return " 0 ";
    if (!std::isfinite(value)) return sign + (std::isnan(value) ? "NAN " : "INF ");
    const Decimal d = Round(std::fabs(value), significant);
    const std::string body = PlainLength(d) <= significant ? Plain(d) : Scaled(d, letter);
    return sign + body + " ";
}

}  // namespace

std::string NumberForm(float value) { return Form(value, 7, 'E'); }

std::string NumberForm(double value) { return Form(value, 16, 'D'); }

std::string NumberForm(int32_t value) {
    const int64_t wide = value;
    return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide) + " ";
}

namespace {

std::string WithoutTrailingBlank(std::string text) {
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string Decimal(float value) { return WithoutTrailingBlank(NumberForm(value)); }

std::string Decimal(double value) { return WithoutTrailingBlank(NumberForm(value)); }

std::string Decimal(int32_t value) { return WithoutTrailingBlank(NumberForm(value)); }
