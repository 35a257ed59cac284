#pragma once
// The operations of the formula language on working values. A working value keeps an
// integer that fits in a 64-bit machine word apart from a big one, so that everyday
// arithmetic allocates nothing; a big integer is always one that does not fit in a word.

#include <gmpxx.h>

#include <string_view>
#include <variant>

#include "machine_arithmetic.h"
#include "number.h"
#include "work_budget.h"

namespace norvique::arithmetic {

using Value = std::variant<machine::Word, mpz_class, double>;

// How an operation ended. Everything but `ok` is a failure of the evaluation.
enum class Status {
    ok,
    division_by_zero,
    zero_to_negative_power,
    non_real_result,
    overflow,
    budget_exhausted,
};

// An integer text (ASCII digits only) as a value; overflow beyond kMaxIntegerBits.
Status parse_integer(std::string_view digits, Value& out, WorkBudget& budget);

// A real number text as the nearest double; infinity or zero beyond the range. False when
// the text is not wholly a number.
bool parse_real(std::string_view text, double& out);

// An integer as the nearest double (ties to even); overflow beyond the largest double.
Status integer_to_real(const mpz_class& integer, double& out);

// The same by MPFR for any size: the general rule that integer_to_real's shorter ways must
// always agree with.
Status integer_to_real_by_mpfr(const mpz_class& integer, double& out);

// Each operation leaves its result in `a`; `b` may be left moved from.
Status add(Value& a, Value& b, WorkBudget& budget);
Status subtract(Value& a, Value& b, WorkBudget& budget);
Status multiply(Value& a, Value& b, WorkBudget& budget);
Status divide(Value& a, Value& b, WorkBudget& budget);
Status remainder(Value& a, Value& b, WorkBudget& budget);
Status power(Value& a, Value& b, WorkBudget& budget);
void negate(Value& a);

Number to_number(Value&& value);

} // namespace norvique::arithmetic
