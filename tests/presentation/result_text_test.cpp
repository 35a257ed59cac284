#include "result_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formula_error.h"
#include "number.h"
#include "number_arithmetic.h"
#include "word_integer.h"

namespace norvique {
namespace {

Number integer(const char* digits) {
    return Number::integer(mpz_class(digits));
}

struct DisplayCase {
    const char* label;
    Number value;
    const char* both_on;
    const char* two_decimals_only;
    const char* separator_only;
    const char* both_off;
};

void expect_display(const DisplayCase& c) {
    SCOPED_TRACE(c.label);
    const struct {
        bool two_decimals;
        bool separator;
        const char* expected;
    } combinations[] = {
        {true, true, c.both_on},
        {true, false, c.two_decimals_only},
        {false, true, c.separator_only},
        {false, false, c.both_off},
    };
    for (const auto& combination : combinations) {
        SCOPED_TRACE(::testing::Message() << "two decimals " << combination.two_decimals
                                          << ", separator " << combination.separator);
        const auto text = format_result(c.value, {.use_two_decimals = combination.two_decimals,
                                                  .use_thousand_separator = combination.separator});
        ASSERT_TRUE(text.ok()) << text.error().description;
        EXPECT_EQ(text.value(), combination.expected);
    }
}

TEST(FormatResult, FourCombinationsOfTheOptions) {
    const DisplayCase cases[] = {
        {"integer 5", Number::integer(5), "5.0", "5.00", "5.0", "5"},
        {"real 5.0", Number::real(5.0), "5.0", "5.00", "5.0", "5.0"},
        {"real 1234.5", Number::real(1234.5), "1 234.5", "1234.50", "1 234.5", "1234.5"},
        {"0.1+0.2", Number::real(0.1 + 0.2), "0.3", "0.30", "0.30000000000000004",
         "0.30000000000000004"},
        {"real 1e-05", Number::real(1e-05), "0.0", "0.00", "1e-05", "1e-05"},
        {"integer 1234", Number::integer(1234), "1 234.0", "1234.00", "1 234.0", "1234"},
        {"2/3", Number::real(2.0 / 3.0), "0.67", "0.67", "0.6666666666666666",
         "0.6666666666666666"},
        {"integer -1234", Number::integer(-1234), "-1 234.0", "-1234.00", "-1 234.0", "-1234"},
        {"real -1234.5", Number::real(-1234.5), "-1 234.5", "-1234.50", "-1 234.5", "-1234.5"},
        {"real -0.001", Number::real(-0.001), "-0.0", "-0.00", "-0.001", "-0.001"},
        {"real 1e15", Number::real(1e15), "1 000 000 000 000 000.0", "1000000000000000.00",
         "1 000 000 000 000 000.0", "1000000000000000.0"},
        {"real 1e16", Number::real(1e16), "1e+16", "10000000000000000.00", "1e+16", "1e+16"},
        {"integer 1e16", integer("10000000000000000"), "1e+16", "10000000000000000.00", "1e+16",
         "10000000000000000"},
        {"integer 2^53+1", integer("9007199254740993"), "9 007 199 254 740 992.0",
         "9007199254740992.00", "9 007 199 254 740 992.0", "9007199254740993"},
        {"real 999999999999999.9", Number::real(999999999999999.9), "999 999 999 999 999.9",
         "999999999999999.88", "999 999 999 999 999.9", "999999999999999.9"},
        {"real 1.5e+20", Number::real(1.5e+20), "1.5e+20", "150000000000000000000.00", "1.5e+20",
         "1.5e+20"},
    };
    for (const auto& c : cases) {
        expect_display(c);
    }
}

TEST(FormatResult, SpecialValuesUnderEveryCombination) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DisplayCase cases[] = {
        {"inf", Number::real(inf), "inf", "inf", "inf", "inf"},
        {"-inf", Number::real(-inf), "-inf", "-inf", "-inf", "-inf"},
        {"nan", Number::real(nan), "nan", "nan", "nan", "nan"},
        {"nan with its sign bit set", Number::real(std::copysign(nan, -1.0)), "nan", "nan", "nan",
         "nan"},
        {"real -0.0", Number::real(-0.0), "-0.0", "-0.00", "-0.0", "-0.0"},
        {"integer 0", Number::integer(0), "0.0", "0.00", "0.0", "0"},
        {"three digits get no blank", Number::integer(-999), "-999.0", "-999.00", "-999.0", "-999"},
        {"four digits after rounding up", Number::real(999.999), "1 000.0", "1000.00", "999.999",
         "999.999"},
        {"smallest subnormal", Number::real(4.9406564584124654e-324), "0.0", "0.00", "5e-324",
         "5e-324"},
        {"largest double", Number::real(std::numeric_limits<double>::max()),
         "1.7976931348623157e+308",
         "179769313486231570814527423731704356798070567525844996598917476803157260780028538760"
         "589558632766878171540458953514382464234321326889464182768467546703537516986049910576"
         "551282076245490090389328944075868508455133942304583236903222948165808559332123348274"
         "797826204144723168738177180919299881250404026184124858368.00",
         "1.7976931348623157e+308", "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        expect_display(c);
    }
}

TEST(FormatResult, TwoDecimalsRoundTheExactValueOfTheDouble) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.125, "0.12"},   {0.375, "0.38"},
        {2.675, "2.67"},   {0.005, "0.01"},
        {0.015, "0.01"},   {1.005, "1.00"},
        {0.995, "0.99"},   {-0.005, "-0.01"},
        {-0.001, "-0.00"}, {1e23, "99999999999999991611392.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto text = format_result(
            Number::real(c.value), {.use_two_decimals = true, .use_thousand_separator = false});
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(text.value(), c.expected);
    }
}

// The display built the slow way, from the standard conversions the rules name: the fixed
// two-decimal text, read back, its shortest text laid out canonically, the whole digits
// grouped. Everyday magnitudes take a shorter road; both must agree everywhere.
std::string two_decimals_by_conversions(double d) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 2);
    return std::string(buffer, end.ptr);
}

std::string both_options_by_conversions(double d) {
    const std::string base = two_decimals_by_conversions(d);
    double back = 0;
    std::from_chars(base.data(), base.data() + base.size(), back);
    const std::string canonical = real_canonical_text(back);
    if (canonical.find('e') != std::string::npos) {
        return canonical;
    }
    const std::size_t sign = canonical[0] == '-' ? 1 : 0;
    const std::size_t point = canonical.find('.');
    std::string out = canonical.substr(0, sign);
    for (std::size_t i = sign; i < point; ++i) {
        if (i > sign && (point - i) % 3 == 0) {
            out += ' ';
        }
        out += canonical[i];
    }
    return out + canonical.substr(point);
}

TEST(FormatResult, TwoDecimalsAgreeWithTheStandardConversions) {
    std::vector<double> values = {
        0.125,
        0.375,
        2.675,
        1.005,
        0.995,
        0.015,
        0.005,
        0.045,
        1e-05,
        4.9406564584124654e-324,
        2.2250738585072014e-308,
        0.0049999999999999999,
        0.0050000000000000001,
        999.995,
        999.999,
        1234.565,
        123456789.125,
        9999999999999.99,
        9999999999999.995,
        9999999999999.994,
        std::nextafter(1e13, 0.0),
        1e13,
        std::nextafter(1e13, 2e13),
        4503599627370495.5,
        9007199254740993.0,
        1e15,
        999999999999999.9,
        0.30000000000000004,
        2.0 / 3.0,
        std::ldexp(1.0, -60),
        std::ldexp(1.0, -7),
        std::ldexp(3.0, -9),
        0.0,
    };
    // Every multiple of a thousandth up to 20 (all the ties of a third decimal), and
    // three-decimal texts at growing magnitudes.
    for (int k = 0; k <= 20000; ++k) {
        values.push_back(k / 1000.0);
    }
    for (double scale = 1; scale < 1e30; scale *= 10) {
        for (int k = 0; k < 1000; k += 7) {
            values.push_back(scale + k / 1000.0);
            values.push_back(scale * (1 + k / 997.0));
        }
    }
    for (const double magnitude : values) {
        for (const double d : {magnitude, -magnitude}) {
            SCOPED_TRACE(::testing::Message() << std::setprecision(17) << d);
            const auto two = format_result(
                Number::real(d), {.use_two_decimals = true, .use_thousand_separator = false});
            const auto both = format_result(
                Number::real(d), {.use_two_decimals = true, .use_thousand_separator = true});
            ASSERT_TRUE(two.ok() && both.ok());
            ASSERT_EQ(two.value(), two_decimals_by_conversions(d));
            ASSERT_EQ(both.value(), both_options_by_conversions(d));
        }
    }
}

TEST(FormatResult, IntegerBeyondTheDoubles) {
    const mpz_class huge = mpz_class(1) << 1100;
    for (const mpz_class& value : {mpz_class(huge), mpz_class(-huge)}) {
        SCOPED_TRACE(value < 0 ? "negative" : "positive");
        for (const bool separator : {true, false}) {
            const auto failed =
                format_result(Number::integer(value),
                              {.use_two_decimals = true, .use_thousand_separator = separator});
            ASSERT_FALSE(failed.ok());
            EXPECT_EQ(failed.error().kind, ErrorKind::overflow);
        }
        const auto separated = format_result(
            Number::integer(value), {.use_two_decimals = false, .use_thousand_separator = true});
        ASSERT_TRUE(separated.ok());
        EXPECT_EQ(separated.value(), value < 0 ? "-inf" : "inf");
        const auto plain = format_result(
            Number::integer(value), {.use_two_decimals = false, .use_thousand_separator = false});
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(plain.value(), value.get_str());
    }
}

// The direct formatter against the general rule, under the four combinations: a table of
// edges (ties of the second decimal, around 1e13 and 2^53, the limits of the fixed layout,
// signed zeros, the extremes of the doubles and of machine words) and seeded random values
// of every magnitude.
TEST(FormatResult, TheDirectWaysAgreeWithTheGeneralRule) {
    const double two53 = 9007199254740992.0;
    std::vector<Number> values;
    for (const double d : {0.0,
                           -0.0,
                           0.005,
                           0.015,
                           0.125,
                           2.675,
                           1.005,
                           999.995,
                           1.5,
                           9.995,
                           10.25,
                           99.995,
                           100.5,
                           1000.05,
                           100000.75,
                           1234.565,
                           9999999999999.995,
                           9999999999999.994,
                           std::nextafter(1e13, 0.0),
                           1e13,
                           std::nextafter(1e13, 2e13),
                           12345678901234.565,
                           4503599627370495.5,
                           4503599627370496.5,
                           std::nextafter(two53, 0.0),
                           two53,
                           std::nextafter(two53, 1e17),
                           999999999999999.9,
                           1e15,
                           9999999999999998.0,
                           1e16,
                           1e17,
                           1e-4,
                           9.9999e-5,
                           1e-5,
                           0.00012345,
                           123456.0,
                           1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           1e-320,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        values.push_back(Number::real(d));
        values.push_back(Number::real(-d));
    }
    const mpz_class word_max(std::to_string(std::numeric_limits<std::int64_t>::max()));
    for (const mpz_class& z : std::vector<mpz_class>{
             mpz_class(0),
             mpz_class(1),
             mpz_class(999),
             mpz_class(1000),
             mpz_class("9999999999999"),
             mpz_class("10000000000000"),
             (mpz_class(1) << 53) - 1,
             mpz_class(1) << 53,
             (mpz_class(1) << 53) + 1,
             (mpz_class(1) << 54) + 2,
             mpz_class("10000000000000000"),
             word_max - 1,
             word_max,
             word_max + 1,
             word_max + 2,
             mpz_class(1) << 64,
             (mpz_class(1) << 64) + 1,
             (mpz_class(1) << 64) + 2048, // ties of the nearest double: to even
             (mpz_class(1) << 64) + 6144,
             (mpz_class(1) << 64) + 2049,
             (mpz_class(1) << 127) - 1,
             mpz_class(1) << 127,
             (mpz_class(1) << 128) - 1,
             mpz_class(1) << 128,
             mpz_class("99999999999999999999999999999999999999"),
             mpz_class("100000000000000000000000000000000000000"),
             mpz_class("1000000000000000000000000000000000000000000000000000000000"),
             mpz_class("999999999999999999999999999999999999999999999999999999999"),
             (mpz_class(1) << 256) - 1,
             mpz_class(1) << 256,
             mpz_class(1) << 1023,
             mpz_class(1) << 1100}) {
        values.push_back(Number::integer(z));
        values.push_back(Number::integer(-z));
    }
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 20000; ++i) {
        // Any bit pattern: every binade, the subnormals, the specials.
        values.push_back(Number::real(std::bit_cast<double>(random())));
        // Hundredths around the range where the two-decimal text has 16 to 18 digits, and
        // ties of the second decimal.
        const std::uint64_t hundredths = std::uniform_int_distribution<std::uint64_t>(
            1'000'000'000'000'000, 900'719'925'474'099'200)(random);
        values.push_back(Number::real(static_cast<double>(hundredths) / 100));
        values.push_back(Number::real((static_cast<double>(random() % 100'000'000) + 0.005) *
                                      static_cast<double>(std::uint64_t{1} << (random() % 40))));
        // Integers of every width up to five words, of either sign.
        const int bits = static_cast<int>(random() % 330);
        mpz_class z(static_cast<unsigned long>(random()));
        for (int word = 1; word < 5; ++word) {
            z = (z << 64) + static_cast<unsigned long>(random());
        }
        z >>= 320 - std::min(bits, 320);
        values.push_back(Number::integer((random() & 1) != 0 ? z : mpz_class(-z)));
    }
    for (const Number& value : values) {
        for (const bool two : {true, false}) {
            for (const bool separator : {true, false}) {
                const DisplayOptions options{.use_two_decimals = two,
                                             .use_thousand_separator = separator};
                const auto direct = format_result(value, options);
                const auto general = format_result_by_conversions(value, options);
                const std::string shown =
                    value.is_integer()
                        ? value.as_integer().get_str()
                        : (std::ostringstream() << std::setprecision(17) << value.as_real()).str();
                ASSERT_EQ(direct.ok(), general.ok()) << shown << " " << two << separator;
                // Appended in place: the same text after what `out` held, or nothing.
                std::string appended = "Résultat : ";
                ASSERT_EQ(append_result_text(appended, value, options), direct.ok()) << shown;
                // The label of a machine integer written without its GMP integer, and of a
                // real without its Number: the same text after what `out` held, or nothing.
                const std::string before = "lines so far\n";
                const std::string label = before + (direct.ok() ? appended : "");
                // The same with the line's end, for a batch's line.
                std::string line = label;
                if (direct.ok()) {
                    line += '\n';
                }
                // One short way: its label alone, then with the line's end.
                const auto agrees = [&](const auto& append) {
                    std::string alone = before;
                    ASSERT_EQ(append(alone, false), direct.ok()) << shown;
                    ASSERT_EQ(alone, label) << shown << " " << two << separator;
                    std::string with_end = before;
                    ASSERT_EQ(append(with_end, true), direct.ok()) << shown;
                    ASSERT_EQ(with_end, line) << shown << " " << two << separator;
                };
                if (value.is_integer() &&
                    arithmetic::machine::fits_word(value.as_integer().get_mpz_t())) {
                    const auto word = arithmetic::machine::get_word(value.as_integer().get_mpz_t());
                    agrees([&](std::string& out, bool line_end) {
                        return append_word_result_label(out, word, options, line_end);
                    });
                }
                arithmetic::WideInt wide = 0;
                if (value.is_integer() &&
                    !arithmetic::machine::fits_word(value.as_integer().get_mpz_t()) &&
                    arithmetic::integer_as_wide(value.as_integer(), wide)) {
                    agrees([&](std::string& out, bool line_end) {
                        return append_wide_result_label(out, wide, options, line_end);
                    });
                }
                if (value.is_real()) {
                    agrees([&](std::string& out, bool line_end) {
                        return append_real_result_label(out, value.as_real(), options, line_end);
                    });
                }
                if (direct.ok()) {
                    ASSERT_EQ(direct.value(), general.value()) << shown << " " << two << separator;
                    ASSERT_EQ(appended, "Résultat : " + direct.value()) << shown;
                    // What norvique-eval writes as one line without mending it.
                    ASSERT_EQ(direct.value().find_first_not_of("0123456789 -+.einfa"),
                              std::string::npos)
                        << direct.value();
                } else {
                    ASSERT_EQ(appended, "Résultat : ") << shown;
                    ASSERT_EQ(direct.error().description, general.error().description) << shown;
                }
            }
        }
    }
}

TEST(ResultLabel, PrefixesTheDisplayText) {
    EXPECT_EQ(result_label_text("1 234.5"), "Résultat : 1 234.5");
    EXPECT_EQ(result_label_text(""), "Résultat : ");
}

TEST(ClipboardText, TakesThePieceAfterTheFirstColon) {
    const struct {
        const char* label;
        std::optional<std::string> expected;
    } cases[] = {
        {"Résultat : 1 234.5", "1234,5"},
        {"Résultat : -1 234.0", "-1234,0"},
        {"Résultat : 0.67", "0,67"},
        {"Résultat : 1e+16", "1e+16"},
        {"Résultat : 1 000 000 000 000 000.0", "1000000000000000,0"},
        {"Résultat : inf", "inf"},
        {"Résultat : -0.0", "-0,0"},
        {"Erreur : Erreur dans la variable A: division par zéro", "ErreurdanslavariableA"},
        {"a: b: c", "b"},
        {"Résultat : ", ""},
        {"Résultat :\xC2\xA0"
         "5",
         std::nullopt},
        {"Résultat :5", std::nullopt},
        {"Formule non renseignée", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(clipboard_text(c.label), c.expected);
    }
}

} // namespace
} // namespace norvique
