// The display text of a result, the result label's text and the clipboard text.

#include "result_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "evaluator.h"
#include "word_integer.h"

namespace norvique {

namespace {

std::string special_text(double value) {
    if (std::isnan(value)) {
        return "nan"; // whatever its sign bit
    }
    return value < 0 ? "-inf" : "inf";
}

// Below this magnitude the two-decimal rounding is done on the integer significand. Its
// hundredths then stay below 10^15, and a decimal of at most 15 significant digits is the
// shortest text of the double nearest to it: no other text of as few digits reads back
// to that double. So the grouped display of such a value needs no text round trip.
constexpr double kShortPathLimit = 1e13;
constexpr std::uint64_t kHundredthsLimit = 1'000'000'000'000'000;
// From 2^53 up, every double is a whole number.
constexpr double kWholeDoubles = 9007199254740992.0;

// The exact value of |d| (finite, below kShortPathLimit) rounded to hundredths, ties to
// even, as an integer count of hundredths.
std::uint64_t rounded_hundredths(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased_exponent = static_cast<int>(bits >> 52);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074; // the value is significand * 2^exponent
    if (biased_exponent != 0) {
        significand |= std::uint64_t{1} << 52;
        exponent = biased_exponent - 1075;
    }
    if (exponent >= 0) {
        return (significand << exponent) * 100; // an integer below 10^13
    }
    const std::uint64_t scaled = significand * 100; // below 2^60
    const int shift = -exponent;
    if (shift >= 61) {
        return 0; // below half a hundredth
    }
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

// A finite value as a sign and a count of hundredths, when it is small enough for the
// integer rounding above.
struct Hundredths {
    bool negative;
    std::uint64_t count;
};

std::optional<Hundredths> short_hundredths(double d) {
    const double magnitude = std::fabs(d);
    if (!(magnitude < kShortPathLimit)) {
        return std::nullopt;
    }
    const std::uint64_t count = rounded_hundredths(magnitude);
    if (count >= kHundredthsLimit) {
        return std::nullopt;
    }
    return Hundredths{std::signbit(d), count};
}

// "-1234.50" (two_decimals) or the canonical "-1 234.5" (grouped, trailing zeros of the
// decimals dropped down to one).
std::string hundredths_text(const Hundredths& h, bool grouped) {
    char buffer[40];
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    const auto cents = static_cast<unsigned>(h.count % 100);
    if (grouped) {
        if (cents % 10 != 0) {
            *--begin = static_cast<char>('0' + cents % 10);
        }
        *--begin = static_cast<char>('0' + cents / 10);
    } else {
        *--begin = static_cast<char>('0' + cents % 10);
        *--begin = static_cast<char>('0' + cents / 10);
    }
    *--begin = '.';
    std::uint64_t whole = h.count / 100;
    int written = 0;
    do {
        if (grouped && written > 0 && written % 3 == 0) {
            *--begin = ' ';
        }
        *--begin = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++written;
    } while (whole != 0);
    if (h.negative) {
        *--begin = '-';
    }
    return std::string(begin, end);
}

// Fixed notation with two decimals, rounded from the exact binary value (ties to even).
std::string two_decimals_of(double d) {
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    if (const auto h = short_hundredths(d)) {
        return hundredths_text(*h, false);
    }
    // The largest double has 309 integer digits.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 2);
    return std::string(buffer, end);
}

// The base text read back as the nearest double; a text beyond the range of doubles
// reads as an infinity (or a zero) of its sign.
double read_back(std::string_view text) {
    if (text == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    if (text == "nan" || text == "-nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const bool negative = !text.empty() && text.front() == '-';
    double d = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec == std::errc::result_out_of_range) {
        const bool tiny = text.find("e-") != std::string_view::npos;
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    return d;
}

// "-1234567.5" -> "-1 234 567.5": the digits before the point by threes from the right.
std::string grouped(std::string_view text) {
    std::string out;
    std::size_t digits_start = 0;
    if (!text.empty() && text.front() == '-') {
        out += '-';
        digits_start = 1;
    }
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::size_t digit_count = point - digits_start;
    out.reserve(text.size() + digit_count / 3);
    for (std::size_t i = 0; i < digit_count; ++i) {
        if (i > 0 && (digit_count - i) % 3 == 0) {
            out += ' ';
        }
        out += text[digits_start + i];
    }
    out += text.substr(point);
    return out;
}

// The canonical text of a real with its whole digits grouped.
std::string grouped_real(double d) {
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    const std::string canonical = real_canonical_text(d);
    if (canonical.find('e') != std::string::npos) {
        return canonical; // a single digit before the point: nothing to group
    }
    return grouped(canonical);
}

// Both options: the two-decimal text read back and shown as a grouped real.
Expected<std::string, FormulaError> two_decimals_grouped(const Number& value) {
    const Expected<double, FormulaError> real = to_real(value);
    if (!real) {
        return real.error();
    }
    const double d = real.value();
    if (std::isfinite(d)) {
        if (const auto h = short_hundredths(d)) {
            return hundredths_text(*h, true);
        }
        if (std::fabs(d) >= kWholeDoubles) {
            // A whole number: its two-decimal text is its exact value and reads back to it.
            return grouped_real(d);
        }
    }
    return grouped_real(read_back(two_decimals_of(d)));
}

// The separator alone: the canonical text read back and shown as a grouped real. A real's
// canonical text reads back to the real itself, and an integer's to the double nearest to
// it, which the hardware conversion of a machine word gives (ties to even).
std::string separated_canonical(const Number& value) {
    if (value.is_real()) {
        return grouped_real(value.as_real());
    }
    const mpz_class& integer = value.as_integer();
    if (arithmetic::machine::fits_word(integer.get_mpz_t())) {
        return grouped_real(
            static_cast<double>(arithmetic::machine::get_word(integer.get_mpz_t())));
    }
    return grouped_real(read_back(integer.get_str(10)));
}

} // namespace

Expected<std::string, FormulaError> format_result(const Number& value, bool use_two_decimals,
                                    bool use_thousand_separator) {
    if (use_two_decimals && use_thousand_separator) {
        return two_decimals_grouped(value);
    }
    if (use_two_decimals) {
        const Expected<double, FormulaError> real = to_real(value);
        if (!real) {
            return real.error();
        }
        return two_decimals_of(real.value());
    }
    if (use_thousand_separator) {
        return separated_canonical(value);
    }
    if (value.is_real() && std::isnan(value.as_real())) {
        return std::string("nan");
    }
    return to_canonical_text(value);
}

std::string result_label_text(std::string_view display_text) {
    std::string text = "Résultat : ";
    text += display_text;
    return text;
}

std::optional<std::string> clipboard_text(std::string_view label_text) {
    constexpr std::string_view kSeparator = ": ";
    const std::size_t first = label_text.find(kSeparator);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view piece = label_text.substr(first + kSeparator.size());
    piece = piece.substr(0, piece.find(kSeparator));
    std::string text;
    text.reserve(piece.size());
    for (const char c : piece) {
        if (c == '.') {
            text += ',';
        } else if (c != ' ') {
            text += c;
        }
    }
    return text;
}

} // namespace norvique
