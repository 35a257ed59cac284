#pragma once
// The operations of the formula language on working values. A working value keeps an
// integer that fits in a 64-bit machine word apart from a big one, so that everyday
// arithmetic allocates nothing; a big integer is always one that does not fit in a word.

#include <gmpxx.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "machine_arithmetic.h"
#include "number.h"
#include "work_budget.h"

namespace norvique::arithmetic {

using Value = std::variant<machine::Word, mpz_class, double>;

// How an operation ended. Everything but `ok` is a failure of the evaluation, told by
// this code alone: the operations run in the evaluator's inner loop, where a description
// would cost more than the step (messages::computation_failure gives it at the end).
enum class StepOutcome {
    ok,
    division_by_zero,
    zero_to_negative_power,
    non_real_result,
    overflow,
    budget_exhausted,
};

// An integer text (ASCII digits only) as a value; overflow beyond kMaxIntegerBits.
StepOutcome parse_integer(std::string_view digits, Value& out, WorkBudget& budget);

// A real number text as the nearest double; infinity or zero beyond the range. False when
// the text is not wholly a number.
bool parse_real(std::string_view text, double& out);

// An integer as the nearest double (ties to even); overflow beyond the largest double.
StepOutcome integer_to_real(const mpz_class& integer, double& out);

// The same by MPFR for any size: the general rule that integer_to_real's shorter ways must
// always agree with.
StepOutcome integer_to_real_by_mpfr(const mpz_class& integer, double& out);

// Each operation leaves its result in `a`; `b` may be left moved from.
StepOutcome add(Value& a, Value& b, WorkBudget& budget);
StepOutcome subtract(Value& a, Value& b, WorkBudget& budget);
StepOutcome multiply(Value& a, Value& b, WorkBudget& budget);
StepOutcome divide(Value& a, Value& b, WorkBudget& budget);
StepOutcome remainder(Value& a, Value& b, WorkBudget& budget);
StepOutcome power(Value& a, Value& b, WorkBudget& budget);
void negate(Value& a);

// The bits of |z|, as mpz_sizeinbase(z, 2) counts them, 0 for 0.
std::uint64_t integer_bit_length(const mpz_class& z);

// An integer beyond a machine word that 128 bits hold, in two's complement, never -2^127
// (so that its opposite is one too): the plain way keeps such values unboxed, and these
// operations on it compute and pay exactly as the general ones on the same integers.
__extension__ using WideInt = __int128;

// The integer of 19 to 38 digits, without leading zeros, paid as parse_integer pays it.
StepOutcome parse_wide_integer(std::string_view digits, WideInt& out, WorkBudget& budget);

// The same, given the digits' value modulo 2^64, read already.
StepOutcome parse_wide_integer(std::string_view digits, std::uint64_t low_word, WideInt& out,
                               WorkBudget& budget);

// x op y where the result is a wide integer or a word: true, with the outcome in `s` and
// the result in `r`, paid as the big-integer operation pays for it; false, with nothing
// paid, when the general operation must compute it.
bool wide_ring(machine::RingOp op, WideInt x, WideInt y, WideInt& r, WorkBudget& budget,
               StepOutcome& s);

// x * y where the product is beyond 128 bits, into `r`, paid as the big-integer product
// is; the outcome.
StepOutcome wide_product(WideInt x, WideInt y, mpz_class& r, WorkBudget& budget);

// base^exponent as power computes it, where the result is a wide integer or a word (or the
// power fails before computing anything); false, with nothing paid, beyond.
bool wide_power(WideInt base, machine::Word exponent, WideInt& r, WorkBudget& budget,
                StepOutcome& s);

// Whether v is a word, and the general form of a wide integer.
inline bool wide_fits_word(WideInt v) {
    return v >= machine::kWordMin && v <= machine::kWordMax;
}
mpz_class wide_integer(WideInt v);

// z as a wide integer, when it is one.
bool integer_as_wide(const mpz_class& z, WideInt& out);

// The nearest double, ties to even (the hardware conversion rounds so), as integer_to_real.
inline double wide_to_real(WideInt v) {
    return static_cast<double>(v);
}

// Inline: it ends every evaluation, where a call costs as much as the conversion.
inline Number to_number(Value&& value) {
    switch (value.index()) {
    case 0:
        return Number::integer(std::get<0>(value));
    case 1:
        return Number::integer(std::move(std::get<1>(value)));
    default:
        return Number::real(std::get<2>(value));
    }
}

} // namespace norvique::arithmetic
