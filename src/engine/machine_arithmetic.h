#pragma once
// The operations of the formula language on machine numbers: integers that fit in a long
// and IEEE doubles. The general operations (number_arithmetic.cpp) and the evaluator's
// in-place steps both use these, so that the two cannot disagree; each is small enough to
// be inlined where it is used.

#include <cstdint>

namespace norvique::arithmetic::machine {

enum class RingOp : std::uint8_t { add, subtract, multiply };

// x op y in `r`; false when the exact result does not fit in a long (`r` is then not the
// result, and the exact big-integer operation must be done).
template <RingOp op> inline bool word_ring(long x, long y, long& r) {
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
inline constexpr long kExactDoubleLimit = 1L << 53;

// x / y for two integers when one IEEE division of their exact doubles rounds the exact
// quotient correctly; false when the exact quotient must be rounded otherwise. y is not 0.
inline bool word_quotient(long x, long y, double& out) {
    if (x < -kExactDoubleLimit || x > kExactDoubleLimit || y < -kExactDoubleLimit ||
        y > kExactDoubleLimit) {
        return false;
    }
    out = static_cast<double>(x) / static_cast<double>(y);
    return true;
}

// The floored remainder: zero or of the sign of y. y is not 0.
inline long word_remainder(long x, long y) {
    if (y == -1) {
        return 0; // LONG_MIN % -1 would trap
    }
    long r = x % y;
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
