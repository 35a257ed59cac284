#include "number.h"

#include <dragonbox/dragonbox.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// A copy of at most 24 bytes, the digits of a double, as a few overlapping word moves: a
// call to the library's copy costs more than the copy.
void copy_digits(char* to, const char* from, std::size_t count) {
    if (count >= 8) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + count - 8, 8);
        if (count > 16) {
            std::uint64_t middle = 0;
            std::memcpy(&middle, from + 8, 8);
            std::memcpy(to + 8, &middle, 8);
        }
        std::memcpy(to, &first, 8);
        std::memcpy(to + count - 8, &last, 8);
    } else if (count >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + count - 4, 4);
        std::memcpy(to, &first, 4);
        std::memcpy(to + count - 4, &last, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

// Lays out the shortest significant digits `digits` (no point) with decimal exponent
// `exponent` of the first digit: fixed for exponents -4..15, else d.ddde±XX.
char* lay_out_digits(char* out, std::string_view digits, int exponent) {
    const std::size_t count = digits.size();
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = -1; i > exponent; --i) {
                *out++ = '0';
            }
            copy_digits(out, digits.data(), count);
            return out + count;
        }
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (count <= whole) {
            copy_digits(out, digits.data(), count);
            out += count;
            std::memset(out, '0', whole - count);
            out += whole - count;
            *out++ = '.';
            *out++ = '0';
        } else {
            copy_digits(out, digits.data(), whole);
            out += whole;
            *out++ = '.';
            copy_digits(out, digits.data() + whole, count - whole);
            out += count - whole;
        }
        return out;
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        copy_digits(out, digits.data() + 1, count - 1);
        out += count - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 8, magnitude).ptr;
}

char* put_text(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

char* write_shortest_digits(char* out, const ShortestDigits& shortest) {
    return lay_out_digits(out, shortest.text(), shortest.exponent);
}

std::string real_canonical_text(double value) {
    char buffer[kRealCanonicalTextRoom];
    return std::string(buffer, write_real_canonical_text(buffer, value));
}

namespace {

constexpr char kDigitPairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

// The four digits of `value` (below 10^4), leading zeros included, at `at`: a quotient
// by 100 is a product and a shift below 43,699.
void put_four_digits(char* at, std::uint32_t value) {
    const std::uint32_t high = (value * 5243) >> 19;
    const std::uint32_t low = value - high * 100;
    std::memcpy(at, kDigitPairs + 2 * high, 2);
    std::memcpy(at + 2, kDigitPairs + 2 * low, 2);
}

// 10^0 to 10^17: a significand's digits are counted from its bit length, as log10(2) is
// about 1233 / 4096, and one comparison.
constexpr std::array<std::uint64_t, 18> kPowersOfTen = [] {
    std::array<std::uint64_t, 18> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

} // namespace

char* write_digits_leftwards(char* end, std::uint64_t value) {
    // Eight digits at a time while more are left, then four, then the last ones, in 32-bit
    // steps: each quotient by a power of ten a product and a shift.
    while (value >= 100'000'000) {
        const auto eight = static_cast<std::uint32_t>(value % 100'000'000);
        value /= 100'000'000;
        end -= 8;
        const std::uint32_t high = eight / 10'000;
        put_four_digits(end, high);
        put_four_digits(end + 4, eight - high * 10'000);
    }
    auto rest = static_cast<std::uint32_t>(value);
    while (rest >= 10'000) {
        const std::uint32_t four = rest % 10'000;
        rest /= 10'000;
        end -= 4;
        put_four_digits(end, four);
    }
    if (rest >= 100) {
        const std::uint32_t high = (rest * 5243) >> 19; // as in put_four_digits
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (rest - high * 100), 2);
        rest = high;
    }
    if (rest >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * rest, 2);
        return end;
    }
    *--end = static_cast<char>('0' + rest);
    return end;
}

char* write_nineteen_digits_leftwards(char* end, std::uint64_t value) {
    const std::uint64_t high = value / 100'000'000; // below 10^11
    const auto low = static_cast<std::uint32_t>(value - high * 100'000'000);
    const auto top = static_cast<std::uint32_t>(high / 100'000'000); // below 1000
    const auto middle = static_cast<std::uint32_t>(high - std::uint64_t{top} * 100'000'000);
    put_four_digits(end - 4, low % 10'000);
    put_four_digits(end - 8, low / 10'000);
    put_four_digits(end - 12, middle % 10'000);
    put_four_digits(end - 16, middle / 10'000);
    const std::uint32_t hundreds = (top * 5243) >> 19; // as in put_four_digits
    std::memcpy(end - 18, kDigitPairs + 2 * (top - hundreds * 100), 2);
    end[-19] = static_cast<char>('0' + hundreds);
    return end - 19;
}

ShortestDigits shortest_digits(double magnitude) {
    // Dragonbox gives the same digits as the standard conversion (the shortest that read
    // back, the nearest of them, ties to even) at about a third of its cost.
    const auto decimal = jkj::dragonbox::to_decimal(magnitude, jkj::dragonbox::policy::sign::ignore,
                                                    jkj::dragonbox::policy::trailing_zero::remove);
    ShortestDigits shortest;
    // At most 17 digits, counted first so that they are written in their place.
    const std::uint64_t significand = decimal.significand;
    const auto estimate = static_cast<std::size_t>(std::bit_width(significand | 1) * 1233) >> 12;
    const std::size_t count = estimate + 1 - (significand < kPowersOfTen[estimate] ? 1 : 0);
    write_digits_leftwards(shortest.digits + count, significand);
    shortest.count = count;
    shortest.exponent = decimal.exponent + static_cast<int>(count) - 1;
    return shortest;
}

namespace {

// A significand of the shortest digits (below 10^17) as 17 digits, leading zeros included,
// at `at`: the same steps for every value, so that its length costs no mispredicted branch.
void put_seventeen_digits(char* at, std::uint64_t significand) {
    const std::uint64_t high = significand / 100'000'000; // below 10^9
    const auto low = static_cast<std::uint32_t>(significand - high * 100'000'000);
    const auto top = static_cast<std::uint32_t>(high / 100'000'000);
    const auto middle = static_cast<std::uint32_t>(high - std::uint64_t{top} * 100'000'000);
    at[0] = static_cast<char>('0' + top);
    put_four_digits(at + 1, middle / 10'000);
    put_four_digits(at + 5, middle % 10'000);
    put_four_digits(at + 9, low / 10'000);
    put_four_digits(at + 13, low % 10'000);
}

} // namespace

// Flattened: every real result in canonical output comes here, and the calls it would
// make cost as much as the digits. The text is laid out as write_shortest_digits lays it
// out, with fixed-size copies that may write past its end (within the room), so that
// neither the digits' count nor the layout costs a loop.
[[gnu::flatten]] char* write_real_canonical_text(char* out, double value) {
    if (std::isnan(value)) {
        return put_text(out, "nan");
    }
    if (std::isinf(value)) {
        return put_text(out, value < 0 ? "-inf" : "inf");
    }
    if (value == 0) {
        return put_text(out, std::signbit(value) ? "-0.0" : "0.0");
    }
    *out = '-';
    out += value < 0 ? 1 : 0;
    const auto decimal = jkj::dragonbox::to_decimal(value, jkj::dragonbox::policy::sign::ignore,
                                                    jkj::dragonbox::policy::trailing_zero::remove);
    // The 17 digit places, then the bytes the fixed copies read past them.
    char places[48] = {};
    put_seventeen_digits(places, decimal.significand);
    const std::uint64_t significand = decimal.significand;
    const auto estimate = static_cast<std::size_t>(std::bit_width(significand | 1) * 1233) >> 12;
    const std::size_t count =
        estimate + 1 - (significand < kPowersOfTen[estimate] ? 1 : 0); // at most 17
    const char* const digits = places + 17 - count;
    const int exponent = decimal.exponent + static_cast<int>(count) - 1;
    if (exponent >= 0 && exponent <= 15) {
        const auto whole = static_cast<std::size_t>(exponent) + 1; // at most 16
        if (count > whole) {
            std::memcpy(out, digits, 16);
            out[whole] = '.';
            std::memcpy(out + whole + 1, digits + whole, 16);
            return out + count + 1;
        }
        std::memcpy(out, digits, 16); // count <= whole <= 16
        std::memset(out + count, '0', 16);
        std::memcpy(out + whole, ".0", 2);
        return out + whole + 2;
    }
    if (exponent < 0 && exponent >= -4) {
        std::memcpy(out, "0.0000", 6);
        char* const first = out + 1 - exponent; // after "0." and -exponent - 1 zeros
        std::memcpy(first, digits, 17);
        return first + count;
    }
    return lay_out_digits(out, std::string_view(digits, count), exponent);
}

ShortestDigits shortest_digits_by_conversion(double magnitude) {
    // Scientific form gives the shortest round-trip digits and their exponent:
    // "d[.ddd]e±XX" (at most 17 digits, an exponent of two or three digits).
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const char* const end = result.ptr;
    const char* e = end - 4;
    if (*e != 'e') {
        --e;
    }
    ShortestDigits shortest;
    shortest.digits[0] = buffer[0];
    // The digits after the point, if any, run from buffer + 2 to the "e".
    const std::size_t after_point = e > buffer + 1 ? static_cast<std::size_t>(e - buffer - 2) : 0;
    std::memcpy(shortest.digits + 1, buffer + 2, after_point);
    shortest.count = 1 + after_point;
    int exponent = 0;
    for (const char* q = e + 2; q != end; ++q) {
        exponent = exponent * 10 + (*q - '0');
    }
    shortest.exponent = e[1] == '-' ? -exponent : exponent;
    return shortest;
}

std::string to_canonical_text(const Number& number) {
    if (number.is_integer()) {
        return number.as_integer().get_str(10);
    }
    return real_canonical_text(number.as_real());
}

} // namespace norvique
