// The shorter ways of the integer operations against their general rules: the double of
// an integer of up to 15 limbs against MPFR's rounding, a power that fits 128 bits against
// GMP's.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <variant>
#include <vector>

#include "number_arithmetic.h"

namespace norvique::arithmetic {
namespace {

// Integers from 2^63 to 2^960 and a little beyond, of either sign: random ones of every
// width, and the ties and near-ties of the rounding to 53 bits (a half unit in the last
// place, with and without a lower bit set).
std::vector<mpz_class> integers_around_two_limbs() {
    std::vector<mpz_class> values;
    std::mt19937_64 random(20261221);
    for (int bits = 63; bits <= 1000; bits += bits < 200 ? 1 : 7) {
        const mpz_class top = mpz_class(1) << (bits - 1);
        const mpz_class half_unit = mpz_class(1) << (bits - 54);
        for (const mpz_class& low :
             std::vector<mpz_class>{mpz_class(0), mpz_class(1), half_unit - 1, half_unit,
                                    half_unit + 1, 3 * half_unit, 3 * half_unit + 1}) {
            values.push_back(top + low);
            values.push_back(top + (half_unit << 2) + low); // an odd kept significand
            values.push_back((top << 1) - 1 - low);
        }
        for (int k = 0; k < 200; ++k) {
            mpz_class z(static_cast<unsigned long>(random() | (std::uint64_t{1} << 63)));
            for (int words = 1; words * 64 < bits; ++words) {
                // Zero words now and then, so that the sticky bit lies far down.
                z = (z << 64) + static_cast<unsigned long>(random() % 4 == 0 ? 0 : random());
            }
            values.push_back(z >> (64 * ((bits + 63) / 64) - bits));
        }
    }
    const std::size_t positive = values.size();
    for (std::size_t i = 0; i < positive; ++i) {
        values.push_back(-values[i]);
    }
    return values;
}

// Read from the limbs, the count GMP gives: every width up to several limbs, of either
// sign, at each end of a width (a power of two and the largest number below it).
TEST(IntegerBitLength, IsGmpsCountInBase2) {
    EXPECT_EQ(integer_bit_length(mpz_class(0)), 0u);
    for (unsigned bits = 1; bits <= 300; ++bits) {
        const mpz_class power = mpz_class(1) << (bits - 1);
        const mpz_class all_ones = (mpz_class(1) << bits) - 1;
        for (const mpz_class& z : {power, all_ones, mpz_class(-power), mpz_class(-all_ones)}) {
            ASSERT_EQ(integer_bit_length(z), mpz_sizeinbase(z.get_mpz_t(), 2)) << z.get_str();
        }
    }
}

TEST(IntegerToReal, RoundsAsMpfrDoes) {
    for (const mpz_class& z : integers_around_two_limbs()) {
        double fast = 0;
        double general = 0;
        ASSERT_EQ(integer_to_real(z, fast), StepOutcome::ok) << z.get_str();
        ASSERT_EQ(integer_to_real_by_mpfr(z, general), StepOutcome::ok) << z.get_str();
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(general))
            << z.get_str();
    }
}

// The hardware conversion of a wide integer, and its way to and from a GMP integer, on
// every one of the integers above that 128 bits hold: the same double as the general
// conversion, the same integer back; what 128 bits do not hold (2^127 and beyond, -2^127
// kept out) is not taken for wide.
TEST(WideInteger, ConvertsAsTheGeneralIntegers) {
    int wide = 0;
    for (const mpz_class& z : integers_around_two_limbs()) {
        WideInt v = 0;
        if (!integer_as_wide(z, v)) {
            ASSERT_GE(integer_bit_length(z), 128u) << z.get_str();
            continue;
        }
        ++wide;
        ASSERT_LE(integer_bit_length(z), 127u) << z.get_str();
        ASSERT_EQ(wide_integer(v), z) << z.get_str();
        double general = 0;
        ASSERT_EQ(integer_to_real(z, general), StepOutcome::ok);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(wide_to_real(v)),
                  std::bit_cast<std::uint64_t>(general))
            << z.get_str();
    }
    EXPECT_GT(wide, 1000);
    const mpz_class two_127 = mpz_class(1) << 127;
    for (const mpz_class& z : {two_127, mpz_class(-two_127), mpz_class(two_127 << 1)}) {
        WideInt v = 0;
        EXPECT_FALSE(integer_as_wide(z, v)) << z.get_str();
    }
}

// Every base from -40 to 40 to every exponent up to where the result leaves 128 bits and
// beyond, and the widest words, against mpz_pow_ui.
TEST(IntegerPower, PowersUpTo128BitsAreGmpsPowers) {
    std::vector<std::int64_t> bases;
    for (std::int64_t b = -40; b <= 40; ++b) {
        bases.push_back(b);
    }
    for (const std::int64_t b :
         {std::int64_t{3037000499}, std::int64_t{4294967296}, std::int64_t{9223372036854775807},
          -std::int64_t{9223372036854775807} - 1, std::int64_t{-4294967297},
          std::int64_t{12345678901}}) {
        bases.push_back(b);
    }
    for (const std::int64_t b : bases) {
        for (std::int64_t e = 0; e <= 140; ++e) {
            Value a = b;
            Value exponent = e;
            WorkBudget budget;
            ASSERT_EQ(power(a, exponent, budget), StepOutcome::ok) << b << "^" << e;
            mpz_class expected;
            mpz_pow_ui(expected.get_mpz_t(), mpz_class(std::to_string(b)).get_mpz_t(),
                       static_cast<unsigned long>(e));
            const Number result = to_number(std::move(a));
            ASSERT_TRUE(result.is_integer()) << b << "^" << e;
            ASSERT_EQ(result.as_integer(), expected) << b << "^" << e;
        }
    }
}

} // namespace
} // namespace norvique::arithmetic
