#pragma once
// Exact conversions between a machine word and a GMP integer. GMP's own small-integer
// calls take a long, which is a word on 64-bit Linux and only 32 bits on 64-bit Windows:
// where a long is a word they are used as they are; elsewhere the magnitude goes through
// one 64-bit digit of mpz_import / mpz_export.

#include <gmpxx.h>

#include <climits>
#include <cstdint>

#include "machine_arithmetic.h"

namespace norvique::arithmetic::machine {

inline constexpr bool kLongIsWord = sizeof(long) == sizeof(Word);

// Whether z lies within [kWordMin, kWordMax].
inline bool fits_word(mpz_srcptr z) {
    if constexpr (kLongIsWord) {
        return mpz_fits_slong_p(z) != 0;
    } else {
        const std::size_t bits = mpz_sizeinbase(z, 2);
        // Of the 64-bit values only -2^63 fits: its lowest set bit is bit 63.
        return bits < 64 || (bits == 64 && mpz_sgn(z) < 0 && mpz_scan1(z, 0) == 63);
    }
}

// z as a word; z fits in one.
inline Word get_word(mpz_srcptr z) {
    if constexpr (kLongIsWord) {
        return static_cast<Word>(mpz_get_si(z));
    } else {
        if (mpz_fits_slong_p(z) != 0) {
            return mpz_get_si(z);
        }
        std::uint64_t magnitude = 0;
        mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, z);
        // Modulo 2^64, so that -2^63 comes out right.
        return static_cast<Word>(mpz_sgn(z) < 0 ? 0 - magnitude : magnitude);
    }
}

inline void set_word(mpz_ptr z, Word v) {
    if constexpr (kLongIsWord) {
        mpz_set_si(z, static_cast<long>(v));
    } else {
        if (v >= LONG_MIN && v <= LONG_MAX) {
            mpz_set_si(z, static_cast<long>(v));
            return;
        }
        const std::uint64_t magnitude =
            v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        mpz_import(z, 1, -1, sizeof magnitude, 0, 0, &magnitude);
        if (v < 0) {
            mpz_neg(z, z);
        }
    }
}

inline mpz_class word_integer(Word v) {
    if constexpr (kLongIsWord) {
        return mpz_class(static_cast<long>(v));
    } else {
        mpz_class z;
        set_word(z.get_mpz_t(), v);
        return z;
    }
}

} // namespace norvique::arithmetic::machine
