// The machine-word and double operations against exact arithmetic: a result given in a
// machine number must be the exact one (or its correct rounding), and a word operation
// may decline only when the exact result does not fit.

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "machine_arithmetic.h"
#include "number.h"
#include "word_integer.h"

namespace norvique::arithmetic::machine {
namespace {

// The exact value of a word, through its decimal text: GMP's own calls on a long would
// cut it to 32 bits where a long has 32 bits.
mpz_class exact(Word v) {
    return mpz_class(std::to_string(v), 10);
}

// The edges of a word and of the products and quotients that fit in one, with both signs,
// then seeded random values of every width.
std::vector<Word> word_operands() {
    std::vector<Word> values = {0, kWordMin, kWordMin + 1, kWordMax, kWordMax - 1};
    constexpr Word one = 1;
    for (const Word v :
         {one, Word{2}, Word{3}, Word{7}, Word{10}, (one << 31) - 1, one << 31, one << 32,
          Word{3037000499}, Word{3037000500}, (one << 53) - 1, one << 53, (one << 53) + 1,
          (one << 62) - 1, one << 62, Word{1'000'000'000'000'000'000}}) {
        values.push_back(v);
        values.push_back(-v);
    }
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 120; ++i) {
        const unsigned width = 1 + static_cast<unsigned>(random() % 64);
        const auto bits = static_cast<Word>(random() >> (64 - width));
        values.push_back(random() % 2 == 0 ? bits : -bits);
    }
    return values;
}

bool fits_word_range(const mpz_class& z) {
    return z >= exact(kWordMin) && z <= exact(kWordMax);
}

template <RingOp op>
void check_ring(const char* name, mpz_class (*exact_op)(const mpz_class&, const mpz_class&)) {
    SCOPED_TRACE(name);
    const std::vector<Word> values = word_operands();
    for (const Word x : values) {
        for (const Word y : values) {
            const mpz_class expected = exact_op(exact(x), exact(y));
            Word r = 0;
            const bool fits = word_ring<op>(x, y, r);
            ASSERT_EQ(fits, fits_word_range(expected)) << x << " " << name << " " << y;
            if (fits) {
                ASSERT_EQ(exact(r), expected) << x << " " << name << " " << y;
            }
        }
    }
}

TEST(MachineArithmetic, WordRingOperationsAreExactOrDecline) {
    using Z = const mpz_class&;
    check_ring<RingOp::add>("+", [](Z x, Z y) -> mpz_class { return x + y; });
    check_ring<RingOp::subtract>("-", [](Z x, Z y) -> mpz_class { return x - y; });
    check_ring<RingOp::multiply>("*", [](Z x, Z y) -> mpz_class { return x * y; });
}

TEST(MachineArithmetic, WordRemainderIsTheFlooredOne) {
    const std::vector<Word> values = word_operands();
    for (const Word x : values) {
        for (const Word y : values) {
            if (y == 0) {
                continue;
            }
            mpz_class expected;
            mpz_fdiv_r(expected.get_mpz_t(), exact(x).get_mpz_t(), exact(y).get_mpz_t());
            ASSERT_EQ(exact(word_remainder(x, y)), expected) << x << " % " << y;
        }
    }
}

// The exact quotient rounded once to the nearest double (both operands are exact at 64
// bits of precision).
double rounded_quotient(Word x, Word y) {
    mpfr_t a, b, q;
    mpfr_inits2(64, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(q, 53);
    mpfr_set_z(a, exact(x).get_mpz_t(), MPFR_RNDN);
    mpfr_set_z(b, exact(y).get_mpz_t(), MPFR_RNDN);
    mpfr_div(q, a, b, MPFR_RNDN);
    const double out = mpfr_get_d(q, MPFR_RNDN);
    mpfr_clears(a, b, q, static_cast<mpfr_ptr>(nullptr));
    return out;
}

TEST(MachineArithmetic, WordQuotientIsTheCorrectlyRoundedOneUpTo2Pow53) {
    const std::vector<Word> values = word_operands();
    for (const Word x : values) {
        for (const Word y : values) {
            if (y == 0) {
                continue;
            }
            double q = 0;
            const bool done = word_quotient(x, y, q);
            const bool exact_operands = x != kWordMin && std::abs(x) <= (Word{1} << 53) &&
                                        y != kWordMin && std::abs(y) <= (Word{1} << 53);
            ASSERT_EQ(done, exact_operands) << x << " / " << y;
            if (done) {
                const double expected = rounded_quotient(x, y);
                // Bit for bit, so that the sign of a zero counts.
                ASSERT_EQ(std::signbit(q), std::signbit(expected)) << x << " / " << y;
                ASSERT_EQ(q, expected) << x << " / " << y;
            }
        }
    }
}

// Words and integers around the widths a long may have (32 or 64 bits) and the width of
// a double's significand, each way: a conversion through a 32-bit long would cut them.
TEST(MachineArithmetic, WordsAndBigIntegersConvertExactly) {
    constexpr Word one = 1;
    std::vector<Word> words = {0, kWordMin, kWordMin + 1, kWordMax};
    for (const Word edge : {one << 31, one << 32, one << 53, one << 62}) {
        for (const Word v : {edge - 1, edge, edge + 1}) {
            words.push_back(v);
            words.push_back(-v);
        }
    }
    for (const Word v : words) {
        SCOPED_TRACE(v);
        const mpz_class expected = exact(v);
        EXPECT_EQ(word_integer(v), expected);
        mpz_class set;
        set_word(set.get_mpz_t(), v);
        EXPECT_EQ(set, expected);
        ASSERT_TRUE(fits_word(expected.get_mpz_t()));
        EXPECT_EQ(get_word(expected.get_mpz_t()), v);
        EXPECT_EQ(to_canonical_text(Number::integer(v)), std::to_string(v));
    }
    // Just beyond a word, among them 64-bit magnitudes other than 2^63.
    const mpz_class two_63 = exact(kWordMax) + 1;
    const std::vector<mpz_class> beyond = {two_63,          two_63 * 2 - 1,
                                           two_63 * 2,      -two_63 - 1,
                                           -two_63 - 2,     -two_63 - exact(one << 31),
                                           -two_63 * 2 + 1, -two_63 * 2};
    for (const mpz_class& z : beyond) {
        EXPECT_FALSE(fits_word(z.get_mpz_t())) << z.get_str();
    }
}

} // namespace
} // namespace norvique::arithmetic::machine
