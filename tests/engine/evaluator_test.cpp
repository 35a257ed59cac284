// The arithmetic evaluator: values with their kind (through the canonical text), error
// kinds, descriptions, and texts large or deep enough to break a naive reader.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "evaluator.h"

namespace norvique {
namespace {

// Huge texts and results are shown by their start only.
std::string shown(std::string text) {
    // The limit is above the cut, so a text of 101 to 120 bytes stays whole and a longer one
    // becomes 103 bytes. outcome() passes its result through here, so an expected text of more
    // than 120 bytes would have to be given in its cut form. The cut counts bytes, not characters.
    if (text.size() > 120) {
        text.resize(100);
        text += "...";
    }
    return text;
}

// The canonical text of the result, or the name of the error kind.
std::string outcome(std::string_view text) {
    // The canonical text is what lets the tables below check the kind along with the value: an
    // integer two is "2" and a real two is "2.0", and a negative real zero keeps its sign as
    // "-0.0". Failures give only the name of their kind here; the wording is checked by the
    // description tests.
    const Expected<Number, FormulaError> result = evaluate_arithmetic(text);
    if (!result) {
        return std::string(error_kind_name(result.error().kind));
    }
    return shown(to_canonical_text(result.value()));
}

// Appends instead of operator+ on literals, which g++ 12 warns about wrongly (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> pieces) {
    // The pieces are only views, so a temporary string passed in a call lives just long enough:
    // until the end of the full expression that contains the call. The result owns its bytes and
    // can be kept.
    std::string out;
    for (const std::string_view piece : pieces) {
        out += piece;
    }
    return out;
}

// Zero times gives the empty text, which the callers passing n - 1 rely on when n is 1.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The text is an owned string because several tables build theirs at run time, some of them more
// than a million bytes long.
struct Case {
    std::string text;
    std::string expected; // canonical text, or an error kind name
};

// Uses EXPECT and not ASSERT, so one wrong row does not hide those after it. The trace names the
// row, in its shortened form, since the comparison alone would show only the two outcomes.
void check_all(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(outcome(c.text), c.expected);
    }
}

// Integers stay integers through + - * and through powers with an exponent of zero or more, at any
// size; a quotient is real even when it comes out exact, and one real operand makes the result
// real. "-0" is the integer 0 and loses its sign, unlike "-0.0". For the bases 0, 1 and -1 an
// exponent of 2**100 still has an answer: with -1 only its parity counts, so 2**100 gives 1 and
// 2**100+1 gives -1.
TEST(Evaluator, KindsOfResults) {
    check_all({
        {"2*3", "6"},
        {"6/3", "2.0"},
        {"7/2", "3.5"},
        {"2*0.5", "1.0"},
        {"4**0.5", "2.0"},
        {"2.0**3", "8.0"},
        {"2**10", "1024"},
        {"0.1+0.2", "0.30000000000000004"},
        {"1/3", "0.3333333333333333"},
        {"2**0.5", "1.4142135623730951"},
        {"-0.0", "-0.0"},
        {"0.0*-1", "-0.0"},
        {"-0", "0"},
        {"2**64", "18446744073709551616"},
        {"2**53+1", "9007199254740993"},
        {"9223372036854775807+1", "9223372036854775808"},
        {"-9223372036854775807-1-1", "-9223372036854775809"},
        {"-(-9223372036854775807-1)", "9223372036854775808"},
        {"(2**64+1)-2**64", "1"},
        {"3037000500*3037000500", "9223372037000250000"},
        {"2**62*2", "9223372036854775808"},
        {"(-2)**63", "-9223372036854775808"},
        {"(-1)**(2**100)", "1"},
        {"(-1)**(2**100+1)", "-1"},
        {"1**(2**100)", "1"},
        {"0**(2**100)", "0"},
        {"(2**100)**0", "1"},
    });
}

// From loosest to tightest: + and -, then * / % on one level read left to right, then the signs,
// then **, which groups to the right. So 7%4*2 is 3*2, and -2**2 is -(2**2), while -2%3 is (-2)%3,
// which gives 1. An exponent may carry its own sign. -8**(1/3) takes the root of 8 and then
// negates it; with the -8 in parentheses the same power is non_real_result in RealPower.
TEST(Evaluator, GrammarLevels) {
    check_all({
        {"7-2-1", "4"},
        {"8/2/2", "2.0"},
        {"7%4*2", "6"},
        {"2*3%4", "2"},
        {"+-+3", "-3"},
        {"2--3", "5"},
        {"-2%3", "1"},
        {"---2", "-2"},
        {"-2**2", "-4"},
        {"2*-3**2", "-18"},
        {"2**-1", "0.5"},
        {"2**3**2", "512"},
        {"2**-3**2", "0.001953125"}, // 2 ** -(3**2)
        {"2**-1*4", "2.0"},          // the exponent is a factor, not a term
        {"-8**(1/3)", "-2.0"},
        {"(1+2)*3", "9"},
        {"((1))", "1"},
        {"1+2*3", "7"},
        {" \t1 +\f2 ", "3"},
    });
}

// A leading zero is refused only in an integer text with a digit other than zero: "00" and "05.5"
// pass, "05" does not. A decimal text too large for a double reads as inf and one too small as
// 0.0, without an error, even when the exponent itself is too long for a machine integer. A zero
// before the exponent stays zero however large the exponent is.
TEST(Evaluator, NumberTexts) {
    check_all({
        {"00", "0"},
        {"0", "0"},
        {"05.5", "5.5"},
        {"05.", "5.0"},
        {"05e1", "50.0"},
        {"1.", "1.0"},
        {".5", "0.5"},
        {"1E5", "100000.0"},
        {"1e+2", "100.0"},
        {"1.e2", "100.0"},
        {"25e-1", "2.5"},
        {"1e400", "inf"},
        {"-1e400", "-inf"},
        {"1e-400", "0.0"},
        {"0.0000e999999", "0.0"},
        {"1e-99999999999999999999", "0.0"},
        {"2.4703282292062328e-324", "5e-324"}, // just above half the smallest double
        {"2.4703282292062327e-324", "0.0"},    // just below
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"05", "syntax_error"},
        {"007", "syntax_error"},
        {"1.2.3", "syntax_error"},
        {"1e", "syntax_error"},
        {"1e+", "syntax_error"},
        {".", "syntax_error"},
        {".e1", "syntax_error"},
    });
}

// The remainder takes the sign of the divisor: -7 is -3*3+2, so -7%3 is 2, and 7 is -3*-3-2, so
// 7%-3 is -2. A real zero remainder follows the same rule, hence 4%-2.0 is -0.0. The smallest
// 64-bit integer modulo -1 has its own row because the machine division for it overflows. For the
// big operands, -(2**100)-1 modulo 2**50 is 2**50-1.
TEST(Evaluator, IntegerOperatorsAndRemainders) {
    check_all({
        {"7%3", "1"},
        {"-7%3", "2"},
        {"7%-3", "-2"},
        {"-7%-3", "-1"},
        {"6%3", "0"},
        {"(-9223372036854775807-1)%-1", "0"},
        {"(2**100+5)%2**50", "5"},
        {"(-(2**100)-1)%2**50", "1125899906842623"},
        {"-7.5%2", "0.5"},
        {"7.5%-2", "-0.5"},
        {"3%2.5", "0.5"},
        {"0.0%-5", "-0.0"},
        {"-4%2.0", "0.0"},
        {"4%-2.0", "-0.0"},
    });
}

// An exponent of zero gives one even for an infinite or nan base, as an integer only when both
// operands are integers. A finite negative base with a fractional exponent is non_real_result, a
// zero base with a negative exponent is division_by_zero, and finite reals whose power passes the
// largest double fail with overflow. A result too small for a double is simply 0.0.
TEST(Evaluator, RealPower) {
    check_all({
        {"0**0", "1"},
        {"0.0**0", "1.0"},
        {"(1e308*10)**0", "1.0"},
        {"(1e308*10-1e308*10)**0.0", "1.0"},
        {"(-8)**2", "64"},
        {"(-8)**-1", "-0.125"},
        {"(-2.0)**3.0", "-8.0"},
        {"(-0.0)**3", "-0.0"},
        {"2**-2000", "0.0"},
        {"(-8)**(1/3)", "non_real_result"},
        {"(-8)**0.5", "non_real_result"},
        {"(-1e400)**0.5", "inf"}, // infinite base: the IEEE power's own case
        {"10.0**400", "overflow"},
        {"2.0**1024", "overflow"},
        {"(1e400)**2", "inf"}, // not finite operands: no overflow failure
        {"0**-1", "division_by_zero"},
        {"0.0**-1", "division_by_zero"},
        {"0**-1.5", "division_by_zero"},
        {"(-0.0)**-2", "division_by_zero"},
    });
}

// A product of reals that passes the largest double gives inf and no error, in contrast to the
// power, where 10.0**400 fails. Later operations then follow IEEE rules, and a nan is written
// without a sign even after a negation.
TEST(Evaluator, RealArithmeticReachesInfinityAndNan) {
    check_all({
        {"1e308*10", "inf"},
        {"1e308*10-1e308*10", "nan"},
        {"-(1e308*10-1e308*10)", "nan"},
        {"1e308*10%2", "nan"},
        {"-1e308*10", "-inf"},
    });
}

// Integer to real conversions round to nearest with ties to even, also for huge values
// and quotients in the subnormal range; beyond the largest double they fail.
// Short decimals are read by one division instead of the library reader; both must give
// the nearest double, on either side of where the short reading stops applying.
TEST(Evaluator, DecimalTextsReadAsTheNearestDouble) {
    // Each text has to be readable both by from_chars and by the evaluator. That is why zeros may
    // lead only where a point follows, as in "000.5", while the one text without a point starts
    // with 1.
    std::vector<std::string> texts = {
        "0.1",
        "0.2",
        "0.3",
        "1.",
        ".5",
        "12.",
        "000.5",
        "2.675",
        "1.005",
        "396.569",
        "0.0",
        "9007199254740992.0", // 2^53 digits: still exact
        "9007199254740993.0", // one more: the reader decides
        "900719925474099.3",
        "90071992547409.93",
        "0.9007199254740993",
        "0.1234567890123456",
        "0.12345678901234567",
        "123456789012345678.9",
        "1234567890123456789",
        "0.000000000000000001",
        "0.0000000000000000001",
        "4503599627370496.5",
        "4503599627370497.5",
        "8.25",
        "99.99",
    };
    // Texts of every length from 1 to 20 characters with the point at every place.
    std::uint64_t seed = 12345;
    // For a given length the point has length + 1 places, so the 20 lengths give 230 shapes, and
    // with 20 texts each 4600 texts. Length 0 is left out because a lone point is a syntax error.
    // The seed is fixed, so every run checks the same texts.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t point = 0; point <= length; ++point) {
            for (int k = 0; k < 20; ++k) {
                std::string text;
                // Runs one step past the last digit so that the point can also end the text, as in
                // "12.". That extra step still advances the generator but adds no digit.
                for (std::size_t i = 0; i <= length; ++i) {
                    if (i == point) {
                        text.push_back('.');
                    }
                    // Unsigned arithmetic wraps modulo 2^64 by definition, which is the modulus
                    // this generator needs. The digit is taken from the upper bits because the low
                    // bits of such a generator repeat after short periods.
                    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                    if (i < length) {
                        text.push_back(static_cast<char>('0' + (seed >> 33) % 10));
                    }
                }
                texts.push_back(text);
            }
        }
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        double expected = 0;
        // from_chars is the reference: it gives the nearest double and does not depend on the
        // locale. The error code is checked first, since on failure expected would keep its 0 and
        // the comparison below would mean nothing.
        const auto read = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(read.ec, std::errc());
        // The factor 1.0 turns the text without a point, which reads as an integer, into a real,
        // and leaves the value of the others as it is. The result can then be compared with
        // Number::real in each case.
        const Expected<Number, FormulaError> result = evaluate_arithmetic(joined({text, "*1.0"}));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value(), Number::real(expected));
    }
}

// Around 2**53 neighbouring doubles are 2 apart, so 2**53+3 lies halfway between 2**53+2 and
// 2**53+4 and goes to the latter, whose significand is even. A quotient is rounded once from the
// exact integers: (2**60+1)/2**1135 would become a tie, and then 0.0, if its 61-bit numerator were
// first rounded to a double. For the same reason 2**1024/2 succeeds although 2**1024 alone has no
// double.
TEST(Evaluator, CorrectlyRoundedConversions) {
    // This is the largest finite double, 2**971 times 2**53-1, written as an exact integer. The
    // parentheses make an added sign or factor apply to the whole difference. One more than this
    // is refused, although rounding to nearest would bring it back to the same double: the limit
    // applies to the exact integer and not to the rounded one.
    const std::string max_double = "(2**1024-2**971)";
    check_all({
        {"9007199254740993*1.0", "9007199254740992.0"},
        {"(2**53+1)*1.0", "9007199254740992.0"},
        {"(2**53+3)*1.0", "9007199254740996.0"},         // tie: up to even
        {"(2**80+2**27)*1.0", "1.2089258196146292e+24"}, // tie: down to 2**80
        {"(2**80+2**27+1)*1.0", "1.2089258196146294e+24"},
        {"9007199254740993/3", "3002399751580331.0"},
        {"(2**64+1)/(2**64)", "1.0"},
        {"(2**54+3)/2", "9007199254740994.0"}, // 2**53 + 1.5 rounds up
        {joined({max_double, "*1.0"}), "1.7976931348623157e+308"},
        {joined({max_double, "/1"}), "1.7976931348623157e+308"},
        {joined({"-", max_double, "*1.0"}), "-1.7976931348623157e+308"},
        {joined({"(", max_double, "+1)*1.0"}), "overflow"},
        {"2**1024*1.0", "overflow"},
        {"2**1024/2", "8.98846567431158e+307"},
        {"2**1025/2", "overflow"},
        {"(2**1025+1)/(2**1025)", "1.0"},
        {"1/2**1074", "5e-324"},
        {"1/2**1075", "0.0"}, // half the smallest double: tie to zero
        {"3/2**1076", "5e-324"},
        {"(2**60+1)/2**1135", "5e-324"}, // just above the tie: no double rounding
        {"-1/2**1080", "-0.0"},
        {"2**-1075*1.0", "0.0"},
        {"(2**1024)**-1", "overflow"}, // the base becomes a real first
        {"2**1024+0.5", "overflow"},
    });
}

// Integer texts on both sides of 18 digits (read while tokenizing up to there) and + - *
// at the edges of a machine word (done in place until they overflow) give the exact
// integer; two reals give the IEEE result.
TEST(Evaluator, InPlaceOperationsAgreeWithExactArithmetic) {
    // The values sit in pairs around the bounds. 3037000500 is the smallest integer whose square
    // no longer fits a signed 64-bit word: the square is 9223372037000250000, against a largest
    // word of 9223372036854775807.
    const std::vector<std::string> integers = {
        "0",
        "7",
        "2147483647",
        "2147483648",
        "3037000500",
        "4294967295",
        "4294967296",
        "9007199254740993",
        "999999999999999999",
        "1000000000000000000",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551616",
        "12345678901234567890123",
    };
    for (const std::string& a : integers) {
        for (const std::string& b : integers) {
            // GMP supplies the exact answers, independently of the shortcuts under test. The
            // negated forms are built from positive texts because the sign belongs to the grammar
            // and not to the number.
            const mpz_class x(a, 10);
            const mpz_class y(b, 10);
            const std::vector<std::pair<std::string, mpz_class>> cases = {
                {joined({a, "+", b}), x + y},       {joined({a, "-", b}), x - y},
                {joined({a, "*", b}), x * y},       {joined({"-", a, "-", b}), -x - y},
                {joined({"-", a, "*", b}), -x * y},
            };
            for (const auto& [text, exact] : cases) {
                SCOPED_TRACE(text);
                // outcome() shortens long texts and to_canonical_text does not, so the two sides
                // agree only while results stay within 120 bytes. The longest product here has 46
                // digits.
                EXPECT_EQ(outcome(text), to_canonical_text(Number::integer(exact)));
            }
        }
    }
    const std::vector<std::string> reals = {"0.1", "2.5", "0.0", "1e308", "4503599627370497.5"};
    for (const std::string& a : reals) {
        for (const std::string& b : reals) {
            double x = 0;
            double y = 0;
            std::from_chars(a.data(), a.data() + a.size(), x);
            std::from_chars(b.data(), b.data() + b.size(), y);
            // The expected values come from the same operations on doubles, infinities included:
            // 1e308+1e308 is inf on both sides. Division by zero is the exception, where IEEE
            // would give inf or nan and the evaluator fails. In C++ too, -x * y negates x first,
            // so the sign of a zero product agrees.
            const std::vector<std::pair<std::string, std::string>> cases = {
                {joined({a, "+", b}), to_canonical_text(Number::real(x + y))},
                {joined({a, "-", b}), to_canonical_text(Number::real(x - y))},
                {joined({"-", a, "*", b}), to_canonical_text(Number::real(-x * y))},
                {joined({a, "/", b}),
                 y == 0 ? "division_by_zero" : to_canonical_text(Number::real(x / y))},
            };
            for (const auto& [text, expected] : cases) {
                SCOPED_TRACE(text);
                EXPECT_EQ(outcome(text), expected);
            }
        }
    }
    // An integer of a word beside a real is its nearest double, on either side.
    for (const char* a : {"7", "9007199254740993", "9223372036854775807"}) {
        for (const char* b : {"0.5", "0.0", "1e300"}) {
            // The cast rounds in the default mode: 9007199254740993 becomes 9007199254740992.0,
            // and 9223372036854775807 becomes 2^63. std::stoll throws beyond the range of long
            // long, so the integers in this list must stay within a word.
            const double xd = static_cast<double>(std::stoll(a)); // to nearest
            double y = 0;
            std::from_chars(b, b + std::char_traits<char>::length(b), y);
            const std::vector<std::pair<std::string, std::string>> cases = {
                {joined({a, "+", b}), to_canonical_text(Number::real(xd + y))},
                {joined({b, "-", a}), to_canonical_text(Number::real(y - xd))},
                {joined({"-", a, "*", b}), to_canonical_text(Number::real(-xd * y))},
                {joined({b, "/", a}), to_canonical_text(Number::real(y / xd))},
                {joined({a, "/", b}),
                 y == 0 ? "division_by_zero" : to_canonical_text(Number::real(xd / y))},
            };
            for (const auto& [text, expected] : cases) {
                SCOPED_TRACE(text);
                EXPECT_EQ(outcome(text), expected);
            }
        }
    }
    // Long integer texts are read nineteen digits at a time up to 95 digits.
    std::string digits;
    for (std::size_t length = 1; length <= 120; ++length) {
        // The remainder modulo 9 runs from 0 to 8, so the digits run from '1' to '9' and no text
        // starts with a zero, which would be a syntax error. The first three are 8, 6 and 4.
        digits.push_back(static_cast<char>('1' + length * 7 % 9));
        SCOPED_TRACE(digits);
        // The loop ends at 120 digits, exactly the longest text that shown() leaves whole. Longer
        // numbers would come back cut and no longer match the full text from GMP.
        EXPECT_EQ(outcome(joined({digits, "-0"})), mpz_class(digits, 10).get_str());
    }
    // A text of zeros alone is the number 0 at any length, while a zero before other digits is
    // refused. The decision has to come from the digits themselves, because a value accumulated in
    // a 64-bit word can wrap round to 0.
    check_all({
        {"00000000000000000000", "0"},
        {"018446744073709551616", "syntax_error"}, // its digits modulo 2^64 are 0
        {"0000000000000000001", "syntax_error"},
    });
}

// A fault in the syntax wins over one in the computation, even when it comes later in the text:
// "1/0+" and "(1/0" are syntax errors. Unknown names and divisions by zero are met in order of
// computation, so x+1/0 reports the name and 1/0+x the division. "x(2)" fails for its missing
// operator before the name matters. 9**9**9 is 9**387420489, more than a billion bits, and is
// refused as too large.
TEST(Evaluator, ErrorKinds) {
    check_all({
        {"", "syntax_error"},
        {" \t ", "syntax_error"},
        {"\n", "syntax_error"},
        {"()", "syntax_error"},
        {"2(3)", "syntax_error"},
        {"(1)(2)", "syntax_error"},
        {"x(2)", "syntax_error"},
        {"2 3", "syntax_error"},
        {"2x", "syntax_error"},
        {"2*", "syntax_error"},
        {"*2", "syntax_error"},
        {"2**", "syntax_error"},
        {"(1+)", "syntax_error"},
        {"2*/3", "syntax_error"},
        {"2//3", "syntax_error"},
        {"2* *3", "syntax_error"},
        {"2***3", "syntax_error"},
        {"(1", "syntax_error"},
        {"1)", "syntax_error"},
        {")(", "syntax_error"},
        {"1/0+", "syntax_error"},
        {"x+1/0", "unknown_name"},
        {"1/0+x", "division_by_zero"},
        {"(1/0", "syntax_error"},
        {"1/0", "division_by_zero"},
        {"1/0.0", "division_by_zero"},
        {"1/-0.0", "division_by_zero"},
        {"1%0", "division_by_zero"},
        {"5%0.0", "division_by_zero"},
        {"(2**100)/0", "division_by_zero"},
        {"(2**100)%0", "division_by_zero"},
        {"inf", "unknown_name"},
        {"nan", "unknown_name"},
        {"9**9**9", "overflow"},
        {"10**400*1.0", "overflow"},
    });
}

// A letter of any of these scripts or an underscore starts a word, which is then an unknown name;
// a superscript digit can continue a word but not start one. Bytes that are not valid UTF-8 are
// syntax errors, as are the byte order mark and the non-breaking space. The literal with the byte
// order mark is split because the digit 1 would otherwise be read as part of the last hexadecimal
// escape.
TEST(Evaluator, CharactersAndWords) {
    check_all({
        {"é+1", "unknown_name"},
        {"_", "unknown_name"},
        {"_1", "unknown_name"},
        {"x²", "unknown_name"}, // a digit of another script continues a word
        {"π*2", "unknown_name"},
        {"Ωmega_2", "unknown_name"},
        {"²", "syntax_error"},
        {"1_", "syntax_error"},
        {"1\xC2\xA0+1", "syntax_error"}, // non-breaking space
        {"\xFF", "syntax_error"},
        {"1+\xE2\x82", "syntax_error"}, // cut character
        {"\xEF\xBB\xBF"
         "1",
         "syntax_error"},
        {"[1]", "syntax_error"},
        {"1;2", "syntax_error"},
        {"1,5", "syntax_error"},
        {"2^3", "syntax_error"},
        {"7\\2", "syntax_error"},
        {"1=1", "syntax_error"},
        {"1<2", "syntax_error"},
        {"1 # 2", "syntax_error"},
        {"\v1", "syntax_error"},
    });
}

// What counts is the depth of open parentheses at the break: in "(1)\n+2" it is back to zero, so
// the break is refused. An operator still waiting for its operand does not excuse a break either,
// as "2*\n3" shows. LF, CR and CRLF are treated alike.
TEST(Evaluator, LineBreaksOnlyInsideParenthesesOrAtTheEnds) {
    check_all({
        {"1+2\n+3", "syntax_error"},
        {"1+2\r+3", "syntax_error"},
        {"1+2\r\n+3", "syntax_error"},
        {"(1+2\n+3)", "6"},
        {"(1+2\r\n+3)", "6"},
        {"(1+2\r+3)", "6"},
        {"(\n1\n)", "1"},
        {"(1)\n+2", "syntax_error"},
        {"\n\r\n 1+2 \n\r", "3"},
        {"2*\n3", "syntax_error"},
    });
}

// Canonical texts of finite values read back to the same value and kind.
TEST(Evaluator, ReadsCanonicalTextsBack) {
    // Infinities and nan have no place here, because their texts, "inf" and "nan", read as unknown
    // names. Negative values come back through the sign operator applied to a positive number,
    // which is how the real -0.0 keeps its sign.
    const Number numbers[] = {
        Number::real(1e-05),
        Number::real(1.5e20),
        Number::real(1e16),
        Number::real(1e15),
        Number::real(0.0001),
        Number::real(-5.0),
        Number::real(-0.0),
        Number::real(5e-324),
        Number::real(DBL_MAX),
        Number::real(-1234.5),
        Number::real(0.1 + 0.2),
        Number::integer(-5),
        Number::integer(mpz_class("-98765432109876543210")),
        Number::integer(0),
    };
    for (const Number& n : numbers) {
        const std::string text = to_canonical_text(n);
        SCOPED_TRACE(text);
        const Expected<Number, FormulaError> back = evaluate_arithmetic(text);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value(), n);
    }
}

// Descriptions are one line and name what went wrong.
TEST(Evaluator, DescriptionsNameThePlace) {
    const struct {
        std::string text;
        std::string part;
    } cases[] = {
        {"2*/3", "« / »"},
        {"2*/3", "« * »"},
        {"1 # 2", "« # »"},
        {"1\xC2\xA0+1", "U+00A0"},
        // What a French keyboard or a pasted French number brings says what to type.
        {"2\u00B9"
         "0",
         "« ¹ » (pour une puissance, tapez ^ puis une espace"},
        {"2\u2074", "« ⁴ » (pour une puissance"},
        {"1\u202F"
         "250,40*2",
         "U+202F (pas de séparateur de milliers dans un nombre"},
        {"1\u00A0"
         "250",
         "U+00A0 (pas de séparateur de milliers"},
        {"x_total+1", "x_total"},
        {"05", "« 05 »"},
        {"1+2\n+3", "Saut de ligne"},
        {"2*\r\n3", "« * »"},
        {"1+\v2", "U+000B"},
        {"2 3", "« 3 »"},
        {")", "fermante"},
        {"(1", "ouvrante"},
        {"", "vide"},
        {"1/0", "Division par zéro"},
        {"(-8)**0.5", "non réel"},
        {"9**9**9", "trop grand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Expected<Number, FormulaError> result = evaluate_arithmetic(c.text);
        ASSERT_FALSE(result.ok());
        const std::string& description = result.error().description;
        EXPECT_NE(description.find(c.part), std::string::npos) << description;
        // Texts with line breaks in them, such as "1+2\n+3", must not have the break copied into
        // the description. It has to be named in words.
        EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << description;
    }
}

// Each kind of token, where an operand is expected and where an operator is: the reading
// tells the first fault met, and among the checks of one token, the first that fails.
TEST(Evaluator, EachTokenInEachPlaceGivesItsOwnFault) {
    // Here the whole description is compared, so any change of wording must be made in this table
    // too. The rows also fix which check comes first: "1+)" reports the unopened parenthesis and
    // not the missing operand, and "2 05" reports the leading zero and not the missing operator.
    const struct {
        std::string text;
        std::string description; // empty: the text is read and computed
    } cases[] = {
        // Where an operand is expected.
        {"", "Formule vide"},
        {"*2", "Syntaxe incorrecte : « * » en début de formule"},
        {"1+*2", "Syntaxe incorrecte : « * » après « + »"},
        {"(**2)", "Syntaxe incorrecte : « ** » après « ( »"},
        {"-%2", "Syntaxe incorrecte : « % » après « - »"},
        {")", "Parenthèse fermante sans ouvrante"},
        {"1+)", "Parenthèse fermante sans ouvrante"},
        {"()", "Parenthèses vides : « () »"},
        {"(+)", "Opérande manquant après « + »"},
        {"-(-)", "Opérande manquant après « - »"},
        {"2-", "Opérande manquant après « - »"},
        {"(", "Opérande manquant après « ( »"},
        {"-", "Opérande manquant après « - »"},
        {"1+\n2", "Saut de ligne hors parenthèses après « + »"},
        {"1+05", "Nombre incorrect : « 05 » (zéro en tête)"},
        {"1+#", "Caractère non reconnu : « # »"},
        {"+-+-(+(-2))", ""},
        {"(\n2)", ""},
        // Where an operator is expected.
        {"2 3", "Opérateur manquant entre « 2 » et « 3 »"},
        {"2 x", "Opérateur manquant entre « 2 » et « x »"},
        {"2.5(1)", "Opérateur manquant entre « 2.5 » et « ( »"},
        {"(1)(2)", "Opérateur manquant entre « ) » et « ( »"},
        {"1)", "Parenthèse fermante sans ouvrante"},
        {"(1))", "Parenthèse fermante sans ouvrante"},
        {"(1", "Parenthèse ouvrante sans fermante"},
        {"((1)", "Parenthèse ouvrante sans fermante"},
        {"1\n+2", "Saut de ligne hors parenthèses après « 1 »"},
        {"2 05", "Nombre incorrect : « 05 » (zéro en tête)"},
        {"2#", "Caractère non reconnu : « # »"},
        {"(1)-(2)*3**2%4/5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Expected<Number, FormulaError> result = evaluate_arithmetic(c.text);
        if (c.description.empty()) {
            EXPECT_TRUE(result.ok());
            // A result that holds a value has no error to compare, so the row ends here.
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().description, c.description);
    }
}

TEST(Evaluator, LongTokensAreCutInDescriptions) {
    // The long word appears as an unknown name alone, before a parenthesis that lacks an operator,
    // and after a number that lacks one. Each of these paths quotes the word, so each has to
    // shorten it.
    const std::string word(1'000'000, 'w');
    for (const std::string& text : {word, joined({"1+", word, "("}), joined({"2 ", word})}) {
        const Expected<Number, FormulaError> result = evaluate_arithmetic(text);
        ASSERT_FALSE(result.ok());
        // The size is in bytes, and accented letters, quotation marks and the ellipsis take two or
        // three bytes each in UTF-8. The visible text is therefore shorter still.
        EXPECT_LT(result.error().description.size(), 200u);
        EXPECT_NE(result.error().description.find("…"), std::string::npos);
    }
}

TEST(Evaluator, DeepAndLongTextsNeedNoDeepStack) {
    // A reader that called itself for each level would need 100,000 nested calls for these texts.
    // The count is even, so n minus signs cancel out and n - 1 leave one. The chains of ** group
    // to the right: no power can be computed before the last operand is read, so all the operators
    // wait at once. The sum of halves is exact in a double: 200,001 * 0.5 is 100000.5.
    const int n = 100'000;
    check_all({
        {joined({repeated("(", n), "1", repeated(")", n)}), "1"},
        {joined({repeated("(", n), "1", repeated(")", n - 1)}), "syntax_error"},
        {joined({repeated("(", n), "1", repeated(")", n + 1)}), "syntax_error"},
        {joined({repeated("-", n), "7"}), "7"},
        {joined({repeated("-", n - 1), "7"}), "-7"},
        {joined({repeated("-(", n), "7", repeated(")", n)}), "7"},
        {joined({repeated("+", n), "-", repeated("+", n), "7"}), "-7"},
        {joined({"2", repeated("**2", n)}), "overflow"},
        {joined({"2", repeated("**1", n)}), "2"},
        {joined({"1", repeated("+1", 500'000)}), "500001"},
        {joined({"1", repeated("+1", 500'000), "+"}), "syntax_error"},
        {joined({"0.5", repeated("+0.5", 200'000)}), "100000.5"},
    });
}

// The evaluator's text of a field of digits, signs and parentheses.
std::string evaluator_text(std::string text) {
    // The search resumes at the replaced place without stepping over it. That ends because none of
    // the replacements contains a character being searched for. "1,5^2\\7" becomes "1.5**2%7"; the
    // other characters pass unchanged.
    for (std::size_t at = 0; (at = text.find_first_of(",^\\", at)) != std::string::npos;) {
        const char c = text[at];
        text.replace(at, 1, c == ',' ? "." : c == '^' ? "**" : "%");
    }
    return text;
}

// A plain field keeps integers beyond a word and within 128 bits unboxed, and computes a
// product of two of them beyond 128 bits from their limbs: each value and each charge of
// the budget is the general one, across the bounds of a word, of 128 bits and of 38
// digits, with either sign; with a budget short by one bit, or much shorter, the field is
// refused where the general way runs out.
TEST(PlainField, WideIntegersGiveTheGeneralValueAndCharge) {
    // Each field must have a value under a full budget, since both ways are required to succeed
    // before they are compared. Some rows sit just on either side of a bound: 10^38-1 is the
    // largest integer of 38 digits, 3^80 is still below 2^127, and 3^81 is already above 2^128.
    const char* const fields[] = {
        "9223372036854775807+1",
        "-9223372036854775808-1",
        "-(-9223372036854775808)",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615+1",
        "-18446744073709551616*-1",
        "2^63",
        "-2^63",
        "(-2)^63",
        "(-2)^64",
        "2^64-1",
        "2^126*2-1",
        "-(2^126*2-1)",
        "2^126+2^126",
        "-(2^126)-2^126",
        "(2^126+2^126)-1",
        "-(-(2^126)-2^126)",
        "-(-(2^126)*2)",
        "(2^64-1)^2",
        "(1-2^64)^2",
        "(1-2^64)^3",
        "(2^63)^2",
        "65535^4",
        "(-65535)^3",
        "4294967295^2",
        "2^127",
        "2^128",
        "2^64*2^64",
        "-(2^64)*2^64",
        "2^64*2^64-1",
        "(2^127-1)*(2^127-1)",
        "-(2^127-1)*(2^127-1)",
        "(2^127-1)*(2^127-1)*2",
        "99999999999999999999999999999999999999",
        "99999999999999999999999999999999999999+1",
        "100000000000000000000000000000000000000",
        "10^38",
        "10^38-1",
        "-(10^38)*10^38",
        "152587401859753143019153394704*32699251210829451290",
        "-152587401859753143019153394704*32699251210829451290",
        "5^34",
        "3^53",
        "(-3)^53",
        "7^15",
        "10^30",
        "10^30^1",
        "(10^20)^2",
        "(10^20)^0",
        "(10^20)^-1",
        "10^30*1,5",
        "1,5*-(10^30)",
        "10^30-0,5",
        "10^30/7",
        "10^30\\7",
        "-(10^30)\\7",
        "10^30*10^30/3",
        "(2^64)^2-1",
        "3^80",
        "3^81",
        "(-3)^81",
        "2^64^1",
        "2^126",
        "(-2)^127",
        "6^49",
        "10^38*10",
        "-(2^66)^1",
        "(2^65)^2",
        "(3^40)^2",
        "(3^40)^3",
        "1^99999999",
        "(-1)^99999999",
        "0^0",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        // Each way gets a budget of its own, because the evaluation lowers the one it is given.
        // Starting from the same amount, equal remainders mean equal charges.
        WorkBudget general_budget;
        const Expected<Number, FormulaError> general =
            evaluate_arithmetic(evaluator_text(field), general_budget);
        ASSERT_TRUE(general.ok());
        WorkBudget plain_budget;
        const std::optional<Number> plain = evaluate_plain_field(field, plain_budget);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(to_canonical_text(*plain), to_canonical_text(general.value()));
        EXPECT_TRUE(*plain == general.value());
        EXPECT_EQ(plain_budget.integer_bits, general_budget.integer_bits);
        // The default budget less what is left gives the price of this field in bits. It is
        // measured and not written in the table, so a change of the charges needs no new numbers
        // here.
        const std::uint64_t spent = WorkBudget{}.integer_bits - general_budget.integer_bits;
        // The exact price must be enough and one bit less must not be. Zero and 150 stop the work
        // at its start or somewhere on the way.
        for (const std::uint64_t given : {spent, spent - 1, std::uint64_t{0}, std::uint64_t{150}}) {
            // The subtraction is unsigned, so for a free field spent - 1 is the largest 64-bit
            // value and is skipped here. The 150 is skipped as well for fields that cost less,
            // where it would not be a shortage.
            if (given > spent) {
                continue; // 0 - 1 when nothing was spent
            }
            SCOPED_TRACE(given);
            WorkBudget short_general;
            short_general.integer_bits = given;
            const Expected<Number, FormulaError> limited =
                evaluate_arithmetic(evaluator_text(field), short_general);
            WorkBudget short_plain;
            short_plain.integer_bits = given;
            // An empty result alone does not tell why the field was given up. The flag separates a
            // spent budget from a field that the plain way does not take.
            bool ran_out = false;
            const std::optional<Number> limited_plain =
                evaluate_plain_field(field, short_plain, &ran_out);
            EXPECT_EQ(limited_plain.has_value(), limited.ok());
            if (limited_plain && limited.ok()) {
                EXPECT_TRUE(*limited_plain == limited.value());
                EXPECT_EQ(short_plain.integer_bits, short_general.integer_bits);
            } else if (!limited.ok()) {
                // The same field succeeded with the full budget, so running short is the only
                // reason left to fail, and the description has to say so.
                EXPECT_EQ(limited.error().description, "Calcul trop volumineux");
                EXPECT_TRUE(ran_out);
            }
        }
    }
}

// A plain field keeps its operators and values on stacks of fixed room: nested or chained
// up to that room and beyond, it gives the general value or nothing, and the everyday
// depths stay on it. Signs on the word without an opposite, on big integers and between
// kinds go through the general operations.
TEST(PlainField, DeepFieldsGiveTheGeneralValueOrNothing) {
    // The flag marks fields for which giving nothing would be a failure. For the others nothing is
    // accepted, but a value, if one is given, still has to be the right one.
    std::vector<std::pair<std::string, bool>> fields; // the text, whether it must be taken
    // The depths lie at 64 and 128 and one to either side, with 400 far beyond, so that a limit
    // missed by one shows up.
    for (const int n : {1, 20, 63, 64, 65, 127, 128, 129, 400}) {
        const bool everyday = n <= 20;
        fields.emplace_back(joined({repeated("(", n), "7", repeated(")", n)}), everyday);
        fields.emplace_back(joined({repeated("-(", n), "7", repeated(")", n)}), everyday);
        // Powers group to the right, so this chain fills the stack with waiting operators without
        // any parenthesis.
        fields.emplace_back(joined({"1", repeated("^1", n)}), everyday);
        fields.emplace_back(joined({repeated("2+(", n), "2^70", repeated(")", n)}), everyday);
        fields.emplace_back(joined({repeated("1,5*(", n), "3", repeated(")", n)}), everyday);
        // One parenthesis stays open, so nothing is the only acceptable answer: the general way
        // gives "syntax_error", which the text of a value cannot equal.
        fields.emplace_back(joined({repeated("(", n), "7", repeated(")", n - 1)}), false);
    }
    for (const char* text : {"-(-9223372036854775808)", "-(9223372036854775807+1)", "-(2^64)*-1",
                             "-(-2^63)-1", "-(1,5)*-(2^70)", "-(2^70)\\7"}) {
        fields.emplace_back(text, true);
    }
    for (const auto& [text, everyday] : fields) {
        SCOPED_TRACE(shown(text));
        WorkBudget budget;
        const std::optional<Number> plain = evaluate_plain_field(text, budget);
        if (plain) {
            EXPECT_EQ(to_canonical_text(*plain), outcome(evaluator_text(text)));
        } else {
            EXPECT_FALSE(everyday);
        }
    }
}

// The value is put in the caller's own, whatever that held before: a machine integer, a
// big integer whose limbs must be let go, or a real.
TEST(PlainField, TheValueTakesThePlaceOfWhateverTheCallerHeld) {
    // in_place_index chooses the alternative by its position and not by conversion from the
    // argument, so the three starting kinds are certain: 0 for the machine integer, 1 for the big
    // integer and 2 for the real.
    const std::vector<arithmetic::Value> held = {
        arithmetic::Value(std::in_place_index<0>, 7),
        arithmetic::Value(std::in_place_index<1>, mpz_class(1) << 100),
        arithmetic::Value(std::in_place_index<2>, 0.25)};
    // The results cover each kind as well, so each kind replaces each other one. 2^70-2^70+1
    // passes through a big integer and ends at 1, and 4/0 gives no value at all.
    for (const char* text : {"12", "-(2^63)", "2^70*3", "1,5*2", "2^70-2^70+1", "4/0"}) {
        WorkBudget whole;
        const std::optional<Number> expected = evaluate_plain_field(text, whole);
        for (const arithmetic::Value& before : held) {
            SCOPED_TRACE(std::string(text) + " over kind " + std::to_string(before.index()));
            // A fresh copy for each call, because the call writes to it and the same starting
            // values serve every text.
            arithmetic::Value value = before;
            WorkBudget budget;
            const bool given =
                evaluate_plain_field_value(text, budget, nullptr, nullptr, nullptr, value);
            // When no value is given, only the refusal is checked. What the caller's variable then
            // holds is left open.
            ASSERT_EQ(given, expected.has_value());
            if (given) {
                EXPECT_EQ(to_canonical_text(arithmetic::to_number(std::move(value))),
                          to_canonical_text(*expected));
            }
        }
    }
}

// 2**3999999 has exactly 4,000,000 bits, the most allowed, and 2**4000000 is one bit too long. The
// bound holds for intermediate results too, so doubling the largest power fails, while a product
// that just reaches it may still be subtracted to 0. For a long text the value counts and not the
// length: 1,300,000 nines need about 4.3 million bits and fail, but two million zeros are just 0.
TEST(Evaluator, IntegersAreExactUpToTheirBound) {
    const Expected<Number, FormulaError> largest = evaluate_arithmetic("2**3999999");
    ASSERT_TRUE(largest.ok());
    ASSERT_TRUE(largest.value().is_integer());
    EXPECT_EQ(mpz_sizeinbase(largest.value().as_integer().get_mpz_t(), 2), kMaxIntegerBits);
    check_all({
        {"(2**3999999+1)-2**3999999", "1"},
        {"2**4000000", "overflow"},
        {"2**3999999*2", "overflow"},
        {"2**3999999+2**3999999", "overflow"},
        {"-(2**3999999)-2**3999999", "overflow"},
        {"2**2000000*2**2000000", "overflow"},
        {"2**1999999*2**2000000-2**3999999", "0"},
        {"(2**2000000)**2", "overflow"},
        {"(-2)**3999998 % 3", "1"},
        {std::string(1'300'000, '9'), "overflow"},
        {std::string(2'000'000, '0'), "0"},
        {"2**(2**70)", "overflow"},
    });
}

// The three evaluations share one budget and their order matters: the first must leave it
// untouched, the second takes part of it, and the third has only the rest. The last result would
// have 1001 bits, far below the bound on integers, so its overflow comes from the budget.
TEST(Evaluator, BudgetBoundsBigIntegerWork) {
    WorkBudget budget;
    budget.integer_bits = 1000;
    EXPECT_TRUE(evaluate_arithmetic("2**62*2-1", budget).ok()); // fits 64 bits: free
    EXPECT_EQ(budget.integer_bits, 1000u);
    ASSERT_TRUE(evaluate_arithmetic("2**500", budget).ok());
    EXPECT_LT(budget.integer_bits, 1000u);
    const Expected<Number, FormulaError> spent = evaluate_arithmetic("2**500*2**500", budget);
    ASSERT_FALSE(spent.ok());
    EXPECT_EQ(spent.error().kind, ErrorKind::overflow);
}

// A quotient or a remainder of big integers is paid by its work, beyond what its operands
// took, and not started when the budget cannot pay for it.
TEST(Evaluator, BudgetPaysForQuotientsAndRemainders) {
    // Returns what one evaluation took from a full budget. It uses EXPECT because ASSERT leaves by
    // a plain return, which does not compile in a function that returns a value.
    const auto cost_of = [](const std::string& text) {
        WorkBudget budget;
        const std::uint64_t before = budget.integer_bits;
        EXPECT_TRUE(evaluate_arithmetic(text, budget).ok()) << text;
        return before - budget.integer_bits;
    };
    // The work is counted in bits of the operands: 2**3000 has 3001 bits, 2**1000 has 1001 and 7
    // has 3. Only the long division carries the weight. A one-word divisor, a dividend smaller
    // than its divisor and a real quotient each cost the sum of the two lengths, for example 3001
    // + 3 for 2**3000 % 7.
    const struct {
        const char* left;
        const char* op;
        const char* right;
        std::uint64_t work; // beyond the operands
    } cases[] = {
        {"2**3000", " % ", "2**1000", kDivisionWeight * 3001}, // a long division
        {"2**3000", " % ", "7", 3001 + 3},                     // one pass
        {"2**1000", " % ", "2**3000", 1001 + 3001},            // its own remainder
        {"2**3000", " / ", "2**2500", 3001 + 2501},            // read once into a float
        {"2**1000", " / ", "7", 1001 + 3},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.left) + c.op + c.right;
        SCOPED_TRACE(text);
        // Each operand is priced alone first, so the difference that remains is the charge of the
        // operator itself.
        const std::uint64_t operands = cost_of(c.left) + cost_of(c.right);
        EXPECT_EQ(cost_of(text), operands + c.work);
        WorkBudget short_one;
        // One bit less than the full price: the operands can still be paid for, but not the
        // division, which must then fail instead of running on credit.
        short_one.integer_bits = operands + c.work - 1;
        const Expected<Number, FormulaError> stopped = evaluate_arithmetic(text, short_one);
        ASSERT_FALSE(stopped.ok());
        EXPECT_EQ(stopped.error().description, "Calcul trop volumineux");
    }
}

// Calls the conversion directly, without a formula around it. 9007199254740995 is 2**53+3, halfway
// between two doubles, and goes up to the even one; its negative goes the same distance the other
// way. At 2**60 the doubles are 2**8 apart, so adding 2**7 is a tie that falls back to 2**60, and
// one more unit tips it up to 2**60+2**8.
TEST(ToReal, RoundsToNearestEven) {
    const struct {
        mpz_class integer;
        double expected;
    } cases[] = {
        {mpz_class("9007199254740993"), 9007199254740992.0},
        {mpz_class("9007199254740995"), 9007199254740996.0},
        {mpz_class("-9007199254740995"), -9007199254740996.0},
        {mpz_class("1152921504606847104"), 1152921504606846976.0}, // 2**60 + 2**7: tie
        {mpz_class("1152921504606847105"), 1152921504606847232.0},
    };
    for (const auto& c : cases) {
        const Expected<double, FormulaError> real = to_real(Number::integer(c.integer));
        ASSERT_TRUE(real.ok());
        EXPECT_EQ(real.value(), c.expected) << c.integer.get_str();
    }
    EXPECT_EQ(to_real(Number::real(-0.0)).value(), 0.0);
    // The comparison above cannot see the sign, since -0.0 equals 0.0. The sign bit has to be read
    // separately.
    EXPECT_TRUE(std::signbit(to_real(Number::real(-0.0)).value()));
    mpz_class beyond;
    // 2**1024 is the first power of two beyond the largest finite double. It has to fail with
    // either sign, and must not turn into an infinity.
    mpz_ui_pow_ui(beyond.get_mpz_t(), 2, 1024);
    EXPECT_EQ(to_real(Number::integer(beyond)).error().kind, ErrorKind::overflow);
    EXPECT_EQ(to_real(Number::integer(-beyond)).error().kind, ErrorKind::overflow);
}

} // namespace
} // namespace norvique
