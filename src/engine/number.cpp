#include "number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace norvique {

bool operator==(const Number& a, const Number& b) {
    if (a.is_integer() != b.is_integer()) {
        return false;
    }
    if (a.is_integer()) {
        return a.as_integer() == b.as_integer();
    }
    // Bit for bit, so that -0.0 differs from 0.0 and a NaN equals itself.
    double x = a.as_real();
    double y = b.as_real();
    return std::memcmp(&x, &y, sizeof x) == 0;
}

namespace {

// Lays out the shortest significant digits `digits` (no point) with decimal exponent
// `exponent` of the first digit: fixed for exponents -4..15, else d.ddde±XX.
void lay_out_digits(std::string& out, std::string_view digits, int exponent) {
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
            return;
        }
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
        return;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        out += '0';
    }
    out += std::to_string(magnitude);
}

} // namespace

std::string real_canonical_text(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    std::string out;
    if (value < 0) {
        out += '-';
        value = -value;
    }
    const ShortestDigits shortest = shortest_digits(value);
    lay_out_digits(out, shortest.text(), shortest.exponent);
    return out;
}

ShortestDigits shortest_digits(double magnitude) {
    // Scientific form gives the shortest round-trip digits and their exponent:
    // "d[.ddd]e±XX" (at most 17 digits).
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    ShortestDigits shortest;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') {
            shortest.digits[shortest.count++] = text[i];
        }
    }
    const char* exponent_begin = text.data() + e + 1;
    if (*exponent_begin == '+') {
        ++exponent_begin;
    }
    std::from_chars(exponent_begin, text.data() + text.size(), shortest.exponent);
    return shortest;
}

std::string to_canonical_text(const Number& number) {
    if (number.is_integer()) {
        return number.as_integer().get_str(10);
    }
    return real_canonical_text(number.as_real());
}

} // namespace norvique
