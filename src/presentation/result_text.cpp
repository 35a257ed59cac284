// The display text of a result, the result label's text and the clipboard text.

#include "result_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "evaluator.h"
#include "number_arithmetic.h"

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

// Where the short ways write a display text: never in its first kLabelStartRoom bytes,
// so that the label's start can be put before it, nor in its last kLineEndRoom, so that a
// line end can be put after it, and the line appended as one.
constexpr std::size_t kLineEndRoom = 8;
using ShortTextBuffer = char[64 + kLineEndRoom];
constexpr std::size_t kLabelStartRoom = 16;
static_assert(kLabelStartRoom >= kResultLabelStart.size());

// The exact value of |d| (finite, below kShortPathLimit) rounded to hundredths, ties to
// even, as an integer count of hundredths.
[[gnu::always_inline]] inline std::uint64_t rounded_hundredths(double magnitude) {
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
    // Up when the rest is past half, or at half with an odd count: as a sum, not a branch.
    return whole + (rest + (whole & 1) > half ? 1 : 0);
}

// A finite value as a sign and a count of hundredths, when it is small enough for the
// integer rounding above.
struct Hundredths {
    bool negative;
    std::uint64_t count;
};

[[gnu::always_inline]] inline std::optional<Hundredths> short_hundredths(double d) {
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

// Each group from 000 to 999 with the blank before it, " ddd", so that a group and its
// blank are one four-byte copy.
constexpr std::array<std::array<char, 4>, 1000> kGroupDigits = [] {
    std::array<std::array<char, 4>, 1000> groups{};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g] = {' ', static_cast<char>('0' + g / 100), static_cast<char>('0' + g / 10 % 10),
                     static_cast<char>('0' + g % 10)};
    }
    return groups;
}();

// Writes the digits of `whole` leftwards ending at `end`, by threes when grouped; gives
// the first character written. Inlined: each of its callers writes one short text, where
// a call would cost a third of the digits.
[[gnu::always_inline]] inline char* put_whole(char* end, std::uint64_t whole, bool grouped) {
    if (!grouped) {
        return write_digits_leftwards(end, whole);
    }
    while (whole >= 1'000'000) {
        const auto group = static_cast<std::size_t>(whole % 1000);
        whole /= 1000;
        end -= 4;
        std::memcpy(end, kGroupDigits[group].data(), 4);
    }
    // The last one or two groups with no branch on which (results have about as often
    // one as two): the last written as if there were two, then the first over it or before
    // it, copied whole and then cut of its leading zeros: the bytes before the text are the
    // buffer's.
    const auto rest = static_cast<std::uint32_t>(whole);
    const std::uint32_t high = rest / 1000;
    const std::uint32_t low = rest - high * 1000;
    std::memcpy(end - 4, kGroupDigits[low].data(), 4);
    // Masks and sums, which the compiler keeps as they are where it would make a choice
    // between two values a branch.
    const auto two = static_cast<std::uint32_t>(rest >= 1000);
    const std::uint32_t first = low ^ ((high ^ low) & (0 - two));
    char* const first_end = end - 4 * two;
    std::memcpy(first_end - 4, kGroupDigits[first].data(), 4);
    return first_end - 1 - static_cast<std::uint32_t>(first >= 10) -
           static_cast<std::uint32_t>(first >= 100);
}

// "-1234.50" (two_decimals) or the canonical "-1 234.5" (grouped, trailing zeros of the
// decimals dropped down to one), written at the end of `buffer`.
[[gnu::always_inline]] inline std::string_view hundredths_view(const Hundredths& h, bool grouped,
                                                               ShortTextBuffer& buffer) {
    char* const last = buffer + sizeof buffer - kLineEndRoom;
    const std::uint64_t whole = h.count / 100;
    const char* const cents = kGroupDigits[h.count - whole * 100].data() + 2;
    std::memcpy(last - 2, cents, 2);
    *(last - 3) = '.';
    char* begin = put_whole(last - 3, whole, grouped);
    // The sign and the dropped zero as sums, not branches: either is as likely as not.
    begin[-1] = '-';
    begin -= h.negative ? 1 : 0;
    char* const end = last - (grouped & (cents[1] == '0') ? 1 : 0);
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string hundredths_text(const Hundredths& h, bool grouped) {
    ShortTextBuffer buffer;
    return std::string(hundredths_view(h, grouped, buffer));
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

// --- the general rule: each option as the standard conversions give it -------------

// Fixed notation with two decimals by the standard conversion.
std::string fixed_two_decimals(double d) {
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    char buffer[400]; // the largest double has 309 integer digits
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 2);
    return std::string(buffer, end);
}

Expected<std::string, FormulaError> general_rule(const Number& value, DisplayOptions options) {
    if (options.use_two_decimals) {
        const Expected<double, FormulaError> real = to_real(value);
        if (!real) {
            return real.error();
        }
        const std::string fixed = fixed_two_decimals(real.value());
        if (!options.use_thousand_separator) {
            return fixed;
        }
        return grouped_real(read_back(fixed));
    }
    if (options.use_thousand_separator) {
        if (value.is_real()) {
            return grouped_real(value.as_real());
        }
        return grouped_real(read_back(value.as_integer().get_str(10)));
    }
    if (value.is_real() && std::isnan(value.as_real())) {
        return std::string("nan");
    }
    return to_canonical_text(value);
}

// --- the direct rule -------------------------------------------------------------------

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t), "a limb is a machine word");

// The integer as a machine word, read from its limbs without a call into GMP; nullopt
// when it does not fit.
std::optional<std::int64_t> machine_word_of(const mpz_class& integer) {
    const __mpz_struct* raw = integer.get_mpz_t();
    if (raw->_mp_size == 0) {
        return 0;
    }
    if (raw->_mp_size > 1 || raw->_mp_size < -1) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::uint64_t>(raw->_mp_d[0]);
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (raw->_mp_size > 0) {
        if (magnitude > largest) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > largest + 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(0 - magnitude); // wraps to the most negative word
}

// "-1234" followed by `tail` (at most 4 bytes), written in `buffer`.
[[gnu::always_inline]] inline std::string_view exact_integer_view(std::int64_t integer,
                                                                  bool grouped,
                                                                  std::string_view tail,
                                                                  ShortTextBuffer& buffer) {
    char* const end = buffer + 48; // 19 digits and 6 blanks at most
    const std::uint64_t magnitude =
        integer < 0 ? 0 - static_cast<std::uint64_t>(integer) : static_cast<std::uint64_t>(integer);
    char* begin = put_whole(end, magnitude, grouped);
    begin[-1] = '-';
    begin -= integer < 0 ? 1 : 0;
    std::memcpy(end, tail.data(), tail.size());
    return std::string_view(begin, static_cast<std::size_t>(end - begin) + tail.size());
}

// An integer whose double is itself (|i| <= 2^53): "-1234" followed by `tail`.
std::string exact_integer_text(std::int64_t integer, bool grouped, std::string_view tail) {
    ShortTextBuffer buffer;
    return std::string(exact_integer_view(integer, grouped, tail, buffer));
}

constexpr std::int64_t kExactWordLimit = std::int64_t{1} << 53;

// (high * 2^64 + low) / divisor, high < divisor, so that the quotient is a word: one
// hardware division where there is one, not the library's 128-bit division.
inline std::uint64_t divide_two_words(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                      std::uint64_t& rest) {
#if defined(__x86_64__)
    std::uint64_t quotient;
    asm("divq %[divisor]"
        : "=a"(quotient), "=d"(rest)
        : "a"(low), "d"(high), [divisor] "rm"(divisor));
    return quotient;
#else
    __extension__ using Wide = unsigned __int128;
    const Wide part = (static_cast<Wide>(high) << 64) | low;
    rest = static_cast<std::uint64_t>(part % divisor);
    return static_cast<std::uint64_t>(part / divisor);
#endif
}

// The canonical digits of the integer whose magnitude is words[0 .. count), least
// significant first, as mpz_get_str writes them, split off by 19-digit chunks into
// `buffer`; the words are used up.
std::string_view magnitude_digits_view(std::uint64_t (&words)[4], std::size_t count, bool negative,
                                       char (&buffer)[96]) {
    constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL; // 10^19
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    for (;;) {
        while (count > 0 && words[count - 1] == 0) {
            --count;
        }
        if (count <= 1 && words[0] < kChunk) {
            break;
        }
        std::uint64_t rest = 0;
        for (std::size_t k = count; k-- > 0;) {
            words[k] = divide_two_words(rest, words[k], kChunk, rest);
        }
        begin = write_nineteen_digits_leftwards(begin, rest);
    }
    begin = put_whole(begin, words[0], false);
    if (negative) {
        *--begin = '-';
    }
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The same for an integer of up to four limbs; nullopt for a longer one.
std::optional<std::string_view> short_integer_view(const mpz_class& integer, char (&buffer)[96]) {
    const __mpz_struct* raw = integer.get_mpz_t();
    if (raw->_mp_size < -4 || raw->_mp_size > 4) {
        return std::nullopt;
    }
    auto count = static_cast<std::size_t>(raw->_mp_size < 0 ? -raw->_mp_size : raw->_mp_size);
    std::uint64_t words[4] = {0, 0, 0, 0};
    std::memcpy(words, raw->_mp_d, count * sizeof words[0]);
    return magnitude_digits_view(words, count, raw->_mp_size < 0, buffer);
}

// The same for a wide integer.
std::string_view wide_integer_view(arithmetic::WideInt wide, char (&buffer)[96]) {
    __extension__ using Magnitude = unsigned __int128;
    const Magnitude magnitude = wide < 0 ? -static_cast<Magnitude>(wide) : wide;
    std::uint64_t words[4] = {static_cast<std::uint64_t>(magnitude),
                              static_cast<std::uint64_t>(magnitude >> 64), 0, 0};
    return magnitude_digits_view(words, 2, wide < 0, buffer);
}

// An integer beyond a machine word, under an option: the nearest double, or nullopt where
// the general rule must decide (the integer beyond the doubles' range, whose conversion
// fails and whose read-back text gives an infinity).
std::optional<double> real_of_big_integer(const Number& value) {
    // The conversion to_real makes, without the message it would make of a failure.
    double real = 0;
    if (arithmetic::integer_to_real(value.as_integer(), real) != arithmetic::StepOutcome::ok) {
        return std::nullopt;
    }
    return real;
}

// The canonical text of a real (the shortest digits that read back to it, fixed for
// decimal exponents -4 to 15, else d.ddde±XX) with the whole digits grouped, laid out
// from the shortest digits at once in `out`, which has room for 48 bytes.
std::string_view grouped_canonical_view(double d, char* out) {
    if (!std::isfinite(d) || d == 0) {
        return std::string_view(out,
                                static_cast<std::size_t>(write_real_canonical_text(out, d) - out));
    }
    const ShortestDigits shortest = shortest_digits(std::fabs(d));
    const char* const digits = shortest.digits;
    const std::size_t count = shortest.count;
    const int exponent = shortest.exponent;
    std::size_t at = 0;
    if (d < 0) {
        out[at++] = '-';
    }
    if (exponent < -4 || exponent > 15) {
        // A single digit before the point: nothing to group.
        return std::string_view(
            out, static_cast<std::size_t>(write_shortest_digits(out + at, shortest) - out));
    }
    if (exponent < 0) {
        out[at++] = '0';
        out[at++] = '.';
        for (int i = -1; i > exponent; --i) {
            out[at++] = '0';
        }
        std::memcpy(out + at, digits, count);
        return std::string_view(out, at + count);
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) {
            out[at++] = ' ';
        }
        out[at++] = i < count ? digits[i] : '0';
    }
    out[at++] = '.';
    if (count <= whole) {
        out[at++] = '0';
    } else {
        std::memcpy(out + at, digits + whole, count - whole);
        at += count - whole;
    }
    return std::string_view(out, at);
}

std::string grouped_canonical(double d) {
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    char buffer[48];
    return std::string(grouped_canonical_view(d, buffer));
}

// The double nearest to n / 100 (ties to even), for n / 100 from 2^43 up to 2^53: what
// the two-decimal text of n hundredths reads back as, found without the text.
std::optional<double> nearest_double_of_hundredths(std::uint64_t n) {
    __extension__ using Wide = unsigned __int128;
    const Wide probe = (static_cast<Wide>(n) << 12) / 100; // floor(log2) shifted by 12
    const auto high = static_cast<std::uint64_t>(probe >> 64);
    const auto low = static_cast<std::uint64_t>(probe);
    const int bit_length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
    const int binade = bit_length - 1 - 12;
    const int shift = 52 - binade; // n / 100 * 2^shift lies in [2^52, 2^53)
    if (binade < 43 || shift < 0) {
        return std::nullopt;
    }
    const Wide scaled = static_cast<Wide>(n) << shift;
    auto quotient = static_cast<std::uint64_t>(scaled / 100);
    const auto remainder = static_cast<unsigned>(scaled % 100);
    if (remainder > 50 || (remainder == 50 && (quotient & 1) != 0)) {
        ++quotient; // at most 2^53, still exact
    }
    return std::ldexp(static_cast<double>(quotient), -shift);
}

// Both options on a real.
std::string two_decimals_grouped(double d) {
    if (!std::isfinite(d)) {
        return special_text(d);
    }
    if (const auto h = short_hundredths(d)) {
        return hundredths_text(*h, true);
    }
    const double magnitude = std::fabs(d);
    if (magnitude < kWholeDoubles) {
        if (const auto near = nearest_double_of_hundredths(rounded_hundredths(magnitude))) {
            return grouped_canonical(std::signbit(d) ? -*near : *near);
        }
        return general_rule(Number::real(d), DisplayOptions{true, true}).value();
    }
    // A whole number: its two-decimal text is its exact value and reads back to it.
    return grouped_canonical(d);
}

} // namespace

Expected<std::string, FormulaError> format_result(const Number& value, DisplayOptions options) {
    double d = 0;
    if (value.is_integer()) {
        const std::optional<std::int64_t> word = machine_word_of(value.as_integer());
        if (!word) {
            if (!options.use_two_decimals && !options.use_thousand_separator) {
                char buffer[96];
                if (const auto digits = short_integer_view(value.as_integer(), buffer)) {
                    return std::string(*digits);
                }
                return general_rule(value, DisplayOptions{false, false});
            }
            const std::optional<double> real = real_of_big_integer(value);
            if (!real) {
                return general_rule(value, options);
            }
            return format_result(Number::real(*real), options);
        }
        if (!options.use_two_decimals && !options.use_thousand_separator) {
            return exact_integer_text(*word, false, "");
        }
        if (*word >= -kExactWordLimit && *word <= kExactWordLimit) {
            return exact_integer_text(*word, options.use_thousand_separator,
                                      options.use_thousand_separator ? ".0" : ".00");
        }
        d = static_cast<double>(*word); // as to_real gives it
    } else {
        d = value.as_real();
        if (!options.use_two_decimals && !options.use_thousand_separator) {
            return std::isnan(d) ? std::string("nan") : real_canonical_text(d);
        }
    }
    if (options.use_two_decimals && options.use_thousand_separator) {
        return two_decimals_grouped(d);
    }
    if (options.use_two_decimals) {
        return two_decimals_of(d);
    }
    return grouped_canonical(d);
}

namespace {

// The text of the ways of append_result_text for an integer that fits in a machine word,
// in `buffer`: nothing where none is shorter than format_result.
std::optional<std::string_view> word_text_view(std::int64_t word, DisplayOptions options,
                                               ShortTextBuffer& buffer) {
    if (!options.use_two_decimals && !options.use_thousand_separator) {
        return exact_integer_view(word, false, "", buffer);
    }
    if (word >= -kExactWordLimit && word <= kExactWordLimit) {
        return exact_integer_view(word, options.use_thousand_separator,
                                  options.use_thousand_separator ? ".0" : ".00", buffer);
    }
    if (options.use_thousand_separator) {
        // Beyond 2^53 the nearest double is whole: its two-decimal text, if asked for,
        // reads back as itself, so the display is its canonical text grouped.
        return grouped_canonical_view(static_cast<double>(word), buffer + kLabelStartRoom);
    }
    return std::nullopt;
}

// The same for a real.
[[gnu::always_inline]] inline std::optional<std::string_view>
real_text_view(double d, DisplayOptions options, ShortTextBuffer& buffer) {
    static_assert(sizeof buffer >= kLabelStartRoom + kRealCanonicalTextRoom);
    if (!options.use_two_decimals && !options.use_thousand_separator) {
        char* const text = buffer + kLabelStartRoom;
        // "nan" for every NaN
        return std::string_view(
            text, static_cast<std::size_t>(write_real_canonical_text(text, d) - text));
    }
    if (options.use_two_decimals && std::isfinite(d)) {
        if (const auto h = short_hundredths(d)) {
            return hundredths_view(*h, options.use_thousand_separator, buffer);
        }
    }
    return std::nullopt;
}

// The label's start and `text`, a short way's text in `buffer`, appended as one.
// The label's start, `text`, a short way's text in `buffer`, and the line end if asked for,
// appended as one.
[[gnu::always_inline]] inline void append_short_label(std::string& out, std::string_view text,
                                                      ShortTextBuffer& buffer, bool line_end) {
    const std::ptrdiff_t at = text.data() - buffer;
    char* const begin = buffer + at - kResultLabelStart.size();
    std::memcpy(begin, kResultLabelStart.data(), kResultLabelStart.size());
    buffer[at + static_cast<std::ptrdiff_t>(text.size())] = '\n';
    out.append(begin, kResultLabelStart.size() + text.size() + (line_end ? 1 : 0));
}

// The label of the general way's text, then the line end if asked for.
bool append_label_by_number(std::string& out, const Number& value, DisplayOptions options,
                            bool line_end) {
    if (!append_result_label(out, value, options)) {
        return false;
    }
    if (line_end) {
        out.push_back('\n');
    }
    return true;
}

} // namespace

bool append_word_result_label(std::string& out, std::int64_t word, DisplayOptions options,
                              bool line_end) {
    ShortTextBuffer buffer;
    if (const auto text = word_text_view(word, options, buffer)) {
        append_short_label(out, *text, buffer, line_end);
        return true;
    }
    return append_label_by_number(out, Number::integer(word), options, line_end);
}

bool append_real_result_label(std::string& out, double real, DisplayOptions options,
                              bool line_end) {
    ShortTextBuffer buffer;
    if (const auto text = real_text_view(real, options, buffer)) {
        append_short_label(out, *text, buffer, line_end);
        return true;
    }
    return append_label_by_number(out, Number::real(real), options, line_end);
}

bool append_wide_result_label(std::string& out, arithmetic::WideInt wide, DisplayOptions options,
                              bool line_end) {
    // As append_result_text writes an integer beyond a word: its canonical digits, or with
    // the separator the nearest double's canonical text grouped (a wide integer is always
    // within the doubles' range).
    if (!options.use_two_decimals && !options.use_thousand_separator) {
        char digit_buffer[96];
        const std::string_view digits = wide_integer_view(wide, digit_buffer);
        out.append(kResultLabelStart);
        out.append(digits);
        if (line_end) {
            out.push_back('\n');
        }
        return true;
    }
    if (options.use_thousand_separator) {
        ShortTextBuffer buffer;
        const std::string_view text =
            grouped_canonical_view(arithmetic::wide_to_real(wide), buffer + kLabelStartRoom);
        append_short_label(out, text, buffer, line_end);
        return true;
    }
    return append_label_by_number(out, Number::integer(arithmetic::wide_integer(wide)), options,
                                  line_end);
}

bool append_result_text(std::string& out, const Number& value, DisplayOptions options) {
    char buffer[48];
    static_assert(sizeof buffer >= kRealCanonicalTextRoom);
    if (value.is_integer()) {
        const std::optional<std::int64_t> word = machine_word_of(value.as_integer());
        if (!word && !options.use_two_decimals && !options.use_thousand_separator) {
            char digit_buffer[96];
            if (const auto digits = short_integer_view(value.as_integer(), digit_buffer)) {
                out.append(*digits);
                return true;
            }
            // The canonical digits, written by GMP in their place.
            const mpz_srcptr z = value.as_integer().get_mpz_t();
            const std::size_t start = out.size();
            out.resize(start + mpz_sizeinbase(z, 10) + 2); // a sign and the final NUL
            mpz_get_str(out.data() + start, 10, z);
            out.resize(start + std::strlen(out.data() + start));
            return true;
        }
        if (word) {
            ShortTextBuffer short_buffer;
            if (const auto text = word_text_view(*word, options, short_buffer)) {
                out.append(*text);
                return true;
            }
        } else if (options.use_thousand_separator) {
            // As for a word beyond 2^53.
            if (const std::optional<double> real = real_of_big_integer(value)) {
                out.append(grouped_canonical_view(*real, buffer));
                return true;
            }
        }
    } else {
        ShortTextBuffer short_buffer;
        if (const auto text = real_text_view(value.as_real(), options, short_buffer)) {
            out.append(*text);
            return true;
        }
    }
    Expected<std::string, FormulaError> text = format_result(value, options);
    if (!text) {
        return false;
    }
    out.append(text.value());
    return true;
}

Expected<std::string, FormulaError> format_result_by_conversions(const Number& value,
                                                                 DisplayOptions options) {
    return general_rule(value, options);
}

std::string result_label_text(std::string_view display_text) {
    std::string text(kResultLabelStart);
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
