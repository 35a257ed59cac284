// The display text of a result, the result label's text and the clipboard text.

#include "result_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "evaluator.h"

namespace norvique {

namespace {

std::string special_text(double value) {
    if (std::isnan(value)) {
        return "nan"; // whatever its sign bit
    }
    return value < 0 ? "-inf" : "inf";
}

// Fixed notation with two decimals, rounded from the exact binary value (ties to even).
Expected<std::string> two_decimals_text(const Number& value) {
    const Expected<double> real = to_real(value);
    if (!real) {
        return real.error();
    }
    const double d = real.value();
    if (!std::isfinite(d)) {
        return special_text(d);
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
    for (std::size_t i = 0; i < digit_count; ++i) {
        if (i > 0 && (digit_count - i) % 3 == 0) {
            out += ' ';
        }
        out += text[digits_start + i];
    }
    out += text.substr(point);
    return out;
}

std::string separated_text(std::string_view base_text) {
    const double d = read_back(base_text);
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    const std::string canonical = real_canonical_text(d);
    if (canonical.find('e') != std::string::npos) {
        return canonical; // a single digit before the point: nothing to group
    }
    return grouped(canonical);
}

} // namespace

Expected<std::string> format_result(const Number& value, bool use_two_decimals,
                                    bool use_thousand_separator) {
    std::string base_text;
    if (use_two_decimals) {
        Expected<std::string> text = two_decimals_text(value);
        if (!text) {
            return text.error();
        }
        base_text = std::move(text).value();
    } else if (value.is_real() && std::isnan(value.as_real())) {
        base_text = "nan";
    } else {
        base_text = to_canonical_text(value);
    }
    if (!use_thousand_separator) {
        return base_text;
    }
    return separated_text(base_text);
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
