// The machine-word and double operations against exact arithmetic: a result given in a
// machine number must be the exact one (or its correct rounding), and a word operation
// may decline only when the exact result does not fit.

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "machine_arithmetic.h"

namespace norvique::arithmetic::machine {
namespace {

// The edges of a long and of the products and quotients that fit in one, with both signs,
// then seeded random values of every width.
std::vector<long> word_operands() {
    std::vector<long> values = {0, LONG_MIN, LONG_MIN + 1, LONG_MAX, LONG_MAX - 1};
    for (const long v : {1L, 2L, 3L, 7L, 10L, (1L << 31) - 1, 1L << 31, 1L << 32,
                         3037000499L, 3037000500L, (1L << 53) - 1, 1L << 53, (1L << 53) + 1,
                         (1L << 62) - 1, 1L << 62, 1'000'000'000'000'000'000L}) {
        values.push_back(v);
        values.push_back(-v);
    }
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 120; ++i) {
        const unsigned width = 1 + static_cast<unsigned>(random() % 64);
        const auto bits = static_cast<long>(random() >> (64 - width));
        values.push_back(random() % 2 == 0 ? bits : -bits);
    }
    return values;
}

bool fits_long(const mpz_class& z) {
    return mpz_fits_slong_p(z.get_mpz_t()) != 0;
}

template <RingOp op> void check_ring(const char* name, mpz_class (*exact)(long, long)) {
    SCOPED_TRACE(name);
    const std::vector<long> values = word_operands();
    for (const long x : values) {
        for (const long y : values) {
            const mpz_class expected = exact(x, y);
            long r = 0;
            const bool fits = word_ring<op>(x, y, r);
            ASSERT_EQ(fits, fits_long(expected)) << x << " " << name << " " << y;
            if (fits) {
                ASSERT_EQ(mpz_class(r), expected) << x << " " << name << " " << y;
            }
        }
    }
}

TEST(MachineArithmetic, WordRingOperationsAreExactOrDecline) {
    check_ring<RingOp::add>("+", [](long x, long y) -> mpz_class { return mpz_class(x) + mpz_class(y); });
    check_ring<RingOp::subtract>("-",
                                 [](long x, long y) -> mpz_class { return mpz_class(x) - mpz_class(y); });
    check_ring<RingOp::multiply>("*",
                                 [](long x, long y) -> mpz_class { return mpz_class(x) * mpz_class(y); });
}

TEST(MachineArithmetic, WordRemainderIsTheFlooredOne) {
    const std::vector<long> values = word_operands();
    for (const long x : values) {
        for (const long y : values) {
            if (y == 0) {
                continue;
            }
            mpz_class expected;
            mpz_fdiv_r(expected.get_mpz_t(), mpz_class(x).get_mpz_t(), mpz_class(y).get_mpz_t());
            ASSERT_EQ(mpz_class(word_remainder(x, y)), expected) << x << " % " << y;
        }
    }
}

// The exact quotient rounded once to the nearest double (both operands are exact at 64
// bits of precision).
double rounded_quotient(long x, long y) {
    mpfr_t a, b, q;
    mpfr_inits2(64, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(q, 53);
    mpfr_set_si(a, x, MPFR_RNDN);
    mpfr_set_si(b, y, MPFR_RNDN);
    mpfr_div(q, a, b, MPFR_RNDN);
    const double out = mpfr_get_d(q, MPFR_RNDN);
    mpfr_clears(a, b, q, static_cast<mpfr_ptr>(nullptr));
    return out;
}

TEST(MachineArithmetic, WordQuotientIsTheCorrectlyRoundedOneUpTo2Pow53) {
    const std::vector<long> values = word_operands();
    for (const long x : values) {
        for (const long y : values) {
            if (y == 0) {
                continue;
            }
            double q = 0;
            const bool done = word_quotient(x, y, q);
            const bool exact_operands = x != LONG_MIN && std::labs(x) <= (1L << 53) &&
                                        y != LONG_MIN && std::labs(y) <= (1L << 53);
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

} // namespace
} // namespace norvique::arithmetic::machine
