// The number model: equality by kind and bits, and the canonical text of each kind.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formula_error.h"
#include "number.h"

namespace norvique {
namespace {

// Pins the exact text of hand-picked numbers, then sets the faster digit writers against the
// standard conversion over large seeded samples. The sampling tests gather their values first,
// pass over those with no digits to compare, and check two results value by value. The tables fix
// the layout itself, which agreement alone could not, since two ways may agree on a wrong text.
// The seeds are constants, so a failing value comes back on the next run.
struct CanonicalCase {
    Number number;
    const char* text;
};

TEST(CanonicalText, IntegersAndReals) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The reals sit on both sides of the two layout switches: 0.0001 stays fixed while
    // 9.999999999999999e-05 takes an exponent, and 9999999999999998.0 stays fixed while 1e16 does
    // not. A whole real keeps its ".0", which tells 5.0 from the integer 5, and a NaN loses its
    // sign.
    const CanonicalCase cases[] = {
        {Number::integer(19), "19"},
        {Number::integer(0), "0"},
        {Number::integer(-5), "-5"},
        {Number::integer(mpz_class("9007199254740993")), "9007199254740993"},
        {Number::integer(mpz_class("-123456789012345678901234567890")),
         "-123456789012345678901234567890"},
        {Number::real(5.0), "5.0"},
        {Number::real(120.0), "120.0"},
        {Number::real(0.1), "0.1"},
        {Number::real(0.0001), "0.0001"},
        {Number::real(0.00015), "0.00015"},
        {Number::real(0.1 + 0.2), "0.30000000000000004"},
        {Number::real(9999999999999998.0), "9999999999999998.0"},
        {Number::real(1e15), "1000000000000000.0"},
        {Number::real(123456789012345.6), "123456789012345.6"},
        {Number::real(1e-5), "1e-05"},
        {Number::real(9.999999999999999e-05), "9.999999999999999e-05"},
        {Number::real(1e16), "1e+16"},
        {Number::real(1.0000000000000002e16), "1.0000000000000002e+16"},
        {Number::real(1.5e20), "1.5e+20"},
        {Number::real(1e100), "1e+100"},
        {Number::real(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {Number::real(DBL_MAX), "1.7976931348623157e+308"},
        {Number::real(-1e-5), "-1e-05"},
        {Number::real(-1234.5), "-1234.5"},
        {Number::real(0.0), "0.0"},
        {Number::real(-0.0), "-0.0"},
        {Number::real(inf), "inf"},
        {Number::real(-inf), "-inf"},
        {Number::real(nan), "nan"},
        {Number::real(-nan), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_canonical_text(c.number), c.text);
    }
}

// Any finite double: the text reads back to the same bits, uses the fixed layout exactly
// when the decimal exponent is in -4..15, and never has more digits than needed.
TEST(CanonicalText, RoundTripsEveryKindOfDouble) {
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 200000; ++i) {
        // Random bits spread the values evenly over the binary exponents, so only some 66 binades
        // of about 2046, roughly 6,500 of the 200,000 values, fall in the fixed layout. NaNs must
        // be skipped because their payload bits would not survive the text.
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = real_canonical_text(value);
        SCOPED_TRACE(text);
        double back = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        // from_chars stops at the first character it cannot use, so without this check a valid
        // number followed by stray characters would pass.
        ASSERT_EQ(end, text.data() + text.size());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value));
        const double magnitude = std::fabs(value);
        const bool fixed = magnitude >= 1e-4 && magnitude < 1e16;
        ASSERT_EQ(text.find('e') == std::string::npos, fixed);
        if (fixed) {
            ASSERT_NE(text.find('.'), std::string::npos);
            ASSERT_NE(text.back(), '.');
        } else {
            const std::size_t e = text.find('e');
            ASSERT_TRUE(text[e + 1] == '+' || text[e + 1] == '-');
            // Counts the exponent's digits after the 'e' and its sign: for "1e-05" that is 5 - 1 -
            // 2 = 2, the least allowed.
            ASSERT_GE(text.size() - e - 2, 2u);
        }
    }
}

// The text written in place against the standard conversion's shortest digits laid out,
// in a buffer of exactly the room promised (the sanitizer build sees a write past it):
// every count of digits at every exponent of the fixed layout and beyond it, either sign.
TEST(CanonicalText, WrittenInPlaceAgreesWithTheLaidOutShortestDigits) {
    std::vector<double> values = {DBL_MIN, DBL_MAX, DBL_TRUE_MIN, 0.1, 0.3, 1e-4, 1e16};
    std::mt19937_64 random(20261221);
    for (int count = 1; count <= 17; ++count) {
        for (int exponent = -7; exponent <= 18; ++exponent) {
            for (int i = 0; i < 40; ++i) {
                // `count` digits, the first and the last not zero, the first at `exponent`.
                std::string text = std::to_string(1 + random() % 9);
                for (int k = 1; k < count; ++k) {
                    text += static_cast<char>('0' +
                                              (k + 1 == count ? 1 + random() % 9 : random() % 10));
                }
                text += 'e';
                // The written exponent belongs to the last digit, so it is lowered by count - 1:
                // three digits "123" at exponent 2 become "123e0", which is 123, and at -5 they
                // become "123e-7", which is 1.23e-05.
                text += std::to_string(exponent - count + 1);
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                values.push_back(value);
            }
        }
    }
    for (int i = 0; i < 100000; ++i) {
        values.push_back(std::bit_cast<double>(random()));
        values.push_back(static_cast<double>(random() % 100'000'000'000) / 100);
    }
    for (const double value : {0.0, 1.0, 5.0, 120.0, 1e15, 9999999999999998.0}) {
        values.push_back(value);
    }
    const auto room = std::make_unique<char[]>(kRealCanonicalTextRoom);
    for (const double magnitude : values) {
        // Zeros, infinities and NaNs have no shortest digits to lay out; their texts are pinned in
        // the table of IntegersAndReals.
        if (!std::isfinite(magnitude) || magnitude == 0) {
            continue;
        }
        // The random bit patterns may already be negative; taking the value and its opposite
        // covers both signs either way.
        for (const double value : {magnitude, -magnitude}) {
            const std::string_view written(
                room.get(), static_cast<std::size_t>(write_real_canonical_text(room.get(), value) -
                                                     room.get()));
            char general[kRealCanonicalTextRoom];
            // The general way gets the absolute value, so the minus sign is put in front by hand
            // below. Testing value < 0 is enough for that, as -0.0 never gets here.
            const char* const general_end =
                write_shortest_digits(general, shortest_digits_by_conversion(std::fabs(value)));
            std::string expected;
            if (value < 0) {
                expected += '-';
            }
            expected.append(general, static_cast<std::size_t>(general_end - general));
            ASSERT_EQ(written, expected) << std::hexfloat << value;
        }
    }
}

// The fast shortest digits against the standard conversion, on random bit patterns, every
// decade, subnormals, the ends of the range and the neighbours of 2^53 and of powers of ten.
TEST(ShortestDigits, AgreeWithTheStandardConversion) {
    std::vector<double> values = {DBL_MIN,
                                  DBL_MAX,
                                  DBL_TRUE_MIN,
                                  5e-324,
                                  1e-323,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  1e15,
                                  1e16,
                                  1e22,
                                  1e23,
                                  0.1,
                                  0.3,
                                  2.5,
                                  5e-5};
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 300000; ++i) {
        values.push_back(std::fabs(std::bit_cast<double>(random())));
        // A significand of up to 53 bits is scaled by 2^-1100 to 2^999. The low end reaches the
        // subnormals, and the high end can overflow to infinity, which the loop below skips.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11),
                                    static_cast<int>(random() % 2100) - 1100));
        values.push_back(static_cast<double>(random() % 100'000'000'000) / 100);
    }
    for (int k = -323; k <= 308; ++k) {
        // The doubles next to a power of ten need many digits where the power needs one, and may
        // change the decimal exponent: just below 1e16 lies 9999999999999998.
        const double decade = std::pow(10.0, k);
        values.insert(values.end(),
                      {decade, std::nextafter(decade, 0.0), std::nextafter(decade, HUGE_VAL)});
    }
    for (int k = -20; k <= 20; ++k) {
        // Doubles are 1 apart below 2^53 and 2 apart above it, so an odd positive k rounds to a
        // neighbour: 2^53 + 1 gives 2^53 again. The next line gives 1 to 41 times the smallest
        // subnormal.
        values.push_back(9007199254740992.0 + k);
        values.push_back(std::ldexp(1.0, -1074) * (k + 21));
    }
    for (const double value : values) {
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        const ShortestDigits fast = shortest_digits(value);
        const ShortestDigits general = shortest_digits_by_conversion(value);
        ASSERT_EQ(fast.text(), general.text()) << std::hexfloat << value;
        // Equal digits are not enough: 1.5 and 150 share the digits 15 and differ only in
        // exponent.
        ASSERT_EQ(fast.exponent, general.exponent) << std::hexfloat << value;
    }
}

// Every width of a machine word, the steps of eight and of four digits either side of
// their boundaries: the digits of the standard conversion.
TEST(DigitsLeftwards, AgreeWithTheStandardConversion) {
    std::vector<std::uint64_t> values = {0, std::numeric_limits<std::uint64_t>::max()};
    std::uint64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        power *= 10;
        // At 10^8 these are 99999999, 100000000, 100000001, 50000000 and 90000000, so both eight
        // and nine digits are tried. The loop ends at 10^19, the largest power of ten that 64 bits
        // hold.
        for (const std::uint64_t near : {power - 1, power, power + 1, power / 2, power * 9 / 10}) {
            values.push_back(near);
        }
    }
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 100000; ++i) {
        // The random shift brings in short numbers; unshifted, nearly all would have 19 or 20
        // digits.
        values.push_back(random() >> (random() % 64));
    }
    for (const std::uint64_t value : values) {
        char expected[24];
        const char* const expected_end = std::to_chars(expected, expected + 24, value).ptr;
        char written[24];
        // The writer is given the end of the buffer and returns the first digit, so the length is
        // the distance back to that end. The largest value takes 20 of the 24 characters.
        const char* const begin = write_digits_leftwards(written + 24, value);
        const std::string_view digits(expected, static_cast<std::size_t>(expected_end - expected));
        ASSERT_EQ(std::string_view(begin, static_cast<std::size_t>(written + 24 - begin)), digits)
            << value;
        // As one chunk of 19 digits, its leading zeros written, and nothing before them.
        if (value < 10'000'000'000'000'000'000ULL) {
            char chunk[24];
            // The filler shows any write before the chunk: 24 - 19 leaves five '#' that must
            // survive. For 42 the expected text is five '#', seventeen zeros and "42".
            std::memset(chunk, '#', sizeof chunk);
            ASSERT_EQ(write_nineteen_digits_leftwards(chunk + 24, value), chunk + 5);
            std::string padded(5, '#');
            padded.append(19 - digits.size(), '0');
            padded.append(digits);
            ASSERT_EQ(std::string_view(chunk, 24), padded) << value;
        }
    }
}

TEST(NumberEquality, KindAndBitsMatter) {
    EXPECT_NE(Number::integer(6), Number::real(6.0));
    EXPECT_EQ(Number::integer(mpz_class("100000000000000000000")),
              Number::integer(mpz_class("100000000000000000000")));
    // Number equality parts from that of double here: 0.0 == -0.0 holds for doubles, yet the
    // numbers differ, while a NaN, unequal to itself as a double, equals a number holding the same
    // NaN.
    EXPECT_NE(Number::real(0.0), Number::real(-0.0));
    EXPECT_EQ(Number::real(std::nan("")), Number::real(std::nan("")));
    EXPECT_NE(Number::integer(1), Number::integer(-1));
}

TEST(ErrorKindName, NamesEveryKind) {
    const std::pair<ErrorKind, const char*> cases[] = {
        {ErrorKind::syntax_error, "syntax_error"},
        {ErrorKind::unknown_name, "unknown_name"},
        {ErrorKind::division_by_zero, "division_by_zero"},
        {ErrorKind::non_real_result, "non_real_result"},
        {ErrorKind::overflow, "overflow"},
        {ErrorKind::definition_error, "definition_error"},
    };
    // The table is written by hand, so a new kind is checked only once it has a row there.
    for (const auto& [kind, name] : cases) {
        EXPECT_EQ(error_kind_name(kind), name);
    }
}

} // namespace
} // namespace norvique
