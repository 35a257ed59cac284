#pragma once
// The values of the formula language: exact integers and IEEE doubles. The kind belongs
// to the value: the integer 6 and the real 6.0 are different numbers.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "word_integer.h"

namespace norvique {

struct Number {
    std::variant<mpz_class, double> value;

    static Number integer(mpz_class v) { return Number{std::move(v)}; }
    static Number integer(arithmetic::machine::Word v) {
        return Number{arithmetic::machine::word_integer(v)};
    }
    static Number real(double v) { return Number{v}; }

    bool is_integer() const { return value.index() == 0; }
    bool is_real() const { return value.index() == 1; }
    const mpz_class& as_integer() const { return std::get<0>(value); }
    double as_real() const { return std::get<1>(value); }

    // Same kind and same value; reals compare bit for bit (so -0.0 != 0.0, NaN == NaN).
    friend bool operator==(const Number& a, const Number& b);
};

// The canonical text: "19", "-5", "5.0", "0.0001", "1e-05", "1e+16", "inf", "nan".
std::string to_canonical_text(const Number& number);

// The canonical text of a real alone (the shortest round-trip digits, laid out as above).
std::string real_canonical_text(double value);

// The same text written at `out`, which has room for kRealCanonicalTextRoom bytes (more
// than the text, which is written with fixed-size copies that may go past it); gives
// the end of what it wrote.
inline constexpr std::size_t kRealCanonicalTextRoom = 40;
char* write_real_canonical_text(char* out, double value);

// The decimal digits of `value` written leftwards so that they end at `end`; gives the
// first of them.
char* write_digits_leftwards(char* end, std::uint64_t value);

// The 19 digits of `value` (below 10^19), leading zeros included, written so that they end
// at `end`, in the same steps whatever the value: one 19-digit chunk of a longer integer.
// Gives end - 19.
char* write_nineteen_digits_leftwards(char* end, std::uint64_t value);

// The shortest digits that read back to a finite, non-zero magnitude, without the point,
// and the decimal exponent of the first: 1234.5 is "12345" and 3, 0.001 is "1" and -3.
struct ShortestDigits {
    char digits[24];
    std::size_t count = 0;
    int exponent = 0;

    std::string_view text() const { return {digits, count}; }
};
ShortestDigits shortest_digits(double magnitude);

// The canonical text of the magnitude whose shortest digits these are, written at `out`
// (room for kRealCanonicalTextRoom bytes); gives the end of what it wrote.
char* write_shortest_digits(char* out, const ShortestDigits& shortest);

// The same digits by the standard conversion (std::to_chars, scientific), the general rule
// that shortest_digits must always agree with.
ShortestDigits shortest_digits_by_conversion(double magnitude);

} // namespace norvique
