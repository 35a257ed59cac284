#pragma once
// The operations of the formula language on machine numbers: integers that fit in a
// 64-bit word and IEEE doubles. The general operations (number_arithmetic.cpp) and the evaluator's
// in-place steps both use these, so that the two cannot disagree; each is small enough to
// be inlined where it is used.

#include <cstdint>
#include <limits>

namespace norvique::arithmetic::machine {

// The machine word of integer arithmetic: 64 bits everywhere, whatever the size of a long
// (32 bits on 64-bit Windows).
using Word = std::int64_t;
inline constexpr Word kWordMin = std::numeric_limits<Word>::min();
inline constexpr Word kWordMax = std::numeric_limits<Word>::max();

enum class RingOp : std::uint8_t { add, subtract, multiply };

// x op y in `r`; false when the exact result does not fit in a word (`r` is then not the
// result, and the exact big-integer operation must be done).
template <RingOp op> inline bool word_ring(Word x, Word y, Word& r) {
    if constexpr (op == RingOp::add) {
        return !__builtin_add_overflow(x, y, &r);
    } else if constexpr (op == RingOp::subtract) {
        return !__builtin_sub_overflow(x, y, &r);
    } else {
        return !__builtin_mul_overflow(x, y, &r);
    }
}

template <RingOp op> inline double real_ring(double x, double y) {
    if constexpr (op == RingOp::add) {
        return x + y;
    } else if constexpr (op == RingOp::subtract) {
        return x - y;
    } else {
        return x * y;
    }
}

// Integers of at most 2^53 in magnitude are exact as doubles.
inline constexpr Word kExactDoubleLimit = Word{1} << 53;

// x / y for two integers when one IEEE division of their exact doubles rounds the exact
// quotient correctly; false when the exact quotient must be rounded otherwise. y is not 0.
inline bool word_quotient(Word x, Word y, double& out) {
    if (x < -kExactDoubleLimit || x > kExactDoubleLimit || y < -kExactDoubleLimit ||
        y > kExactDoubleLimit) {
        return false;
    }
    out = static_cast<double>(x) / static_cast<double>(y);
    return true;
}

// The floored remainder: zero or of the sign of y. y is not 0.
inline Word word_remainder(Word x, Word y) {
    if (y == -1) {
        return 0; // kWordMin % -1 would trap
    }
    Word r = x % y;
    if (r != 0 && ((r < 0) != (y < 0))) {
        r += y;
    }
    return r;
}

// A zero divisor of either sign makes / and % a division by zero, on reals as well.
inline bool divides_by_zero(double y) {
    return y == 0;
}

inline double real_quotient(double x, double y) {
    return x / y;
}

} // namespace norvique::arithmetic::machine
