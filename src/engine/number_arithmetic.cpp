#include "number_arithmetic.h"

#include <mpfr.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "evaluator_tokens.h"
#include "machine_arithmetic.h"
#include "word_integer.h"

namespace norvique::arithmetic {

namespace {

using machine::RingOp;
using machine::Word;

std::uint64_t bit_length(Word v) {
    const std::uint64_t magnitude =
        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return magnitude == 0 ? 0 : 64 - static_cast<std::uint64_t>(__builtin_clzll(magnitude));
}

std::uint64_t bit_length(const mpz_class& z) {
    return integer_bit_length(z);
}

std::uint64_t bit_length(const Value& v) {
    return v.index() == 0 ? bit_length(std::get<0>(v)) : bit_length(std::get<1>(v));
}

bool is_integer(const Value& v) {
    return v.index() != 2;
}

mpz_class to_mpz(Value&& v) {
    if (v.index() == 0) {
        return machine::word_integer(std::get<0>(v));
    }
    return std::move(std::get<1>(v));
}

// Keeps the invariant that a big integer never fits in a word.
void store_integer(Value& out, mpz_class&& z) {
    if (machine::fits_word(z.get_mpz_t())) {
        out = machine::get_word(z.get_mpz_t());
    } else {
        out = std::move(z);
    }
}

// Big results are paid for from the budget by their size in bits: an operation whose
// predicted result the budget cannot pay is not started; the actual size is then paid.
StepOutcome afford(const WorkBudget& budget, std::uint64_t predicted_bits) {
    return predicted_bits > 64 && predicted_bits > budget.integer_bits
               ? StepOutcome::budget_exhausted
               : StepOutcome::ok;
}

void spend(WorkBudget& budget, std::uint64_t bits) {
    if (bits > 64) {
        budget.integer_bits -= std::min(bits, budget.integer_bits);
    }
}

// An operation whose work is not its result's size is paid by its work, in the same
// units, once its result exceeds a word.
StepOutcome afford(const WorkBudget& budget, std::uint64_t predicted_bits, std::uint64_t work) {
    return predicted_bits > 64 && work > budget.integer_bits ? StepOutcome::budget_exhausted
                                                             : StepOutcome::ok;
}

void spend(WorkBudget& budget, std::uint64_t result_bits, std::uint64_t work) {
    if (result_bits > 64) {
        budget.integer_bits -= std::min(work, budget.integer_bits);
    }
}

// The work of + - * on big integers, in the budget's units (a bit of a power's result,
// which costs GMP a share of a product of two operands of half its size): a sum or a
// difference reads its operands once, kLinearWorkShare bits to a unit; a product costs
// that for each word of its smaller operand, until it is as costly as a power of its size
// (the smaller operand of kLinearWorkShare words or more). A product's result never has
// more bits than its operands, nor a sum's more than one more: only powers and the reading
// of numbers make the integers held grow, and they are paid for by their size.
std::uint64_t ring_work(RingOp op, std::uint64_t bits_a, std::uint64_t bits_b,
                        std::uint64_t result_bits) {
    const std::uint64_t smaller_words =
        op == RingOp::multiply
            ? std::clamp<std::uint64_t>((std::min(bits_a, bits_b) + 63) / 64, 1, kLinearWorkShare)
            : 1;
    return (result_bits * smaller_words + kLinearWorkShare - 1) / kLinearWorkShare;
}

// An operation whose result is small but whose work is not (a quotient, a remainder) is
// paid before it starts, by the bits its work is worth.
StepOutcome pay(WorkBudget& budget, std::uint64_t bits) {
    if (const StepOutcome s = afford(budget, bits); s != StepOutcome::ok) {
        return s;
    }
    spend(budget, bits);
    return StepOutcome::ok;
}

// A long division costs GMP about twice the work of a power with a result of the
// dividend's size; by a one-word divisor it is one pass over the dividend, and a dividend
// shorter than the divisor is its own remainder, or nearly.
std::uint64_t remainder_cost(std::uint64_t dividend_bits, std::uint64_t divisor_bits) {
    if (dividend_bits < divisor_bits || divisor_bits <= 64) {
        return dividend_bits + divisor_bits;
    }
    return kDivisionWeight * dividend_bits;
}

struct MpfrNumber {
    mpfr_t value;
    explicit MpfrNumber(mpfr_prec_t precision) { mpfr_init2(value, precision); }
    ~MpfrNumber() { mpfr_clear(value); }
    MpfrNumber(const MpfrNumber&) = delete;
    MpfrNumber& operator=(const MpfrNumber&) = delete;
};

// Whether the exact value lies beyond the 53-bit result `q` in magnitude, from the
// ternary value of the rounding that gave `q`.
bool exact_beyond(const mpfr_t q, int ternary) {
    return mpfr_sgn(q) > 0 ? ternary < 0 : ternary > 0;
}

// Rounds the exact quotient a / b (b not zero) to the nearest double, subnormals
// included; overflow when the exact quotient lies beyond the largest double.
StepOutcome exact_quotient(const mpz_class& a, const mpz_class& b, double& out) {
    MpfrNumber dividend(static_cast<mpfr_prec_t>(std::max<std::uint64_t>(bit_length(a), 2)));
    mpfr_set_z(dividend.value, a.get_mpz_t(), MPFR_RNDN); // exact at this precision
    MpfrNumber q(53);
    int ternary = mpfr_div_z(q.value, dividend.value, b.get_mpz_t(), MPFR_RNDN);
    if (mpfr_zero_p(q.value)) {
        out = mpfr_get_d(q.value, MPFR_RNDN);
        return StepOutcome::ok;
    }
    if (mpfr_get_exp(q.value) > 1024) {
        return StepOutcome::overflow;
    }
    if (mpfr_get_exp(q.value) == 1024 && std::fabs(mpfr_get_d(q.value, MPFR_RNDN)) == DBL_MAX &&
        exact_beyond(q.value, ternary)) {
        return StepOutcome::overflow;
    }
    // Round again into the exponent range of a double; subnormalize avoids the double
    // rounding that a plain conversion would make below 2^-1022.
    const mpfr_exp_t saved_min = mpfr_get_emin();
    const mpfr_exp_t saved_max = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    ternary = mpfr_check_range(q.value, ternary, MPFR_RNDN);
    mpfr_subnormalize(q.value, ternary, MPFR_RNDN);
    out = mpfr_get_d(q.value, MPFR_RNDN);
    mpfr_set_emin(saved_min);
    mpfr_set_emax(saved_max);
    return StepOutcome::ok;
}

StepOutcome to_double(const Value& v, double& out) {
    switch (v.index()) {
    case 0:
        // The hardware conversion rounds to nearest, ties to even.
        out = static_cast<double>(std::get<0>(v));
        return StepOutcome::ok;
    case 1:
        return integer_to_real(std::get<1>(v), out);
    default:
        out = std::get<2>(v);
        return StepOutcome::ok;
    }
}

StepOutcome to_doubles(const Value& a, const Value& b, double& x, double& y) {
    const StepOutcome first = to_double(a, x);
    if (first != StepOutcome::ok) {
        return first;
    }
    return to_double(b, y);
}

StepOutcome real_power(double x, double y, double& out) {
    if (y == 0) {
        out = 1.0;
        return StepOutcome::ok;
    }
    if (x == 0 && y < 0) {
        return StepOutcome::zero_to_negative_power;
    }
    if (x < 0 && std::isfinite(x) && std::isfinite(y) && y != std::trunc(y)) {
        return StepOutcome::non_real_result;
    }
    out = std::pow(x, y);
    if (std::isinf(out) && std::isfinite(x) && std::isfinite(y)) {
        return StepOutcome::overflow;
    }
    return StepOutcome::ok;
}

double real_remainder(double x, double y) {
    const double m = std::fmod(x, y);
    if (m == 0) {
        return std::copysign(0.0, y);
    }
    if (std::signbit(m) != std::signbit(y)) {
        return m + y;
    }
    return m;
}

StepOutcome check_integer_size(const mpz_class& z) {
    return bit_length(z) > kMaxIntegerBits ? StepOutcome::overflow : StepOutcome::ok;
}

__extension__ using Wide = unsigned __int128;

// z = ±magnitude, written as its limbs.
void set_wide(mpz_class& z, Wide magnitude, bool negative) {
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const int limbs = high != 0 ? 2 : magnitude != 0 ? 1 : 0;
    mp_limb_t* const words = mpz_limbs_write(z.get_mpz_t(), 2);
    words[0] = static_cast<mp_limb_t>(magnitude);
    words[1] = high;
    mpz_limbs_finish(z.get_mpz_t(), negative ? -limbs : limbs);
}

// base^exponent on 128 bits, where the result has at most `most_bits` <= 127 bits (and so
// every square and partial product on the way): mpz_pow_ui's answer without its setup.
// False, `out` untouched, beyond that.
bool wide_power(Word base, std::uint64_t exponent, std::uint64_t most_bits, mpz_class& out) {
    if (most_bits > 127) {
        return false;
    }
    const bool negative = base < 0 && (exponent & 1) != 0;
    Wide square =
        base < 0 ? 0 - static_cast<std::uint64_t>(base) : static_cast<std::uint64_t>(base);
    Wide result = 1;
    for (std::uint64_t e = exponent; e != 0; e >>= 1) {
        if ((e & 1) != 0) {
            result *= square;
        }
        if (e > 1) {
            square *= square;
        }
    }
    set_wide(out, result, negative);
    return true;
}

// Integer power with a non-negative exponent; the result size is known before computing.
StepOutcome integer_power(Value& a, const Value& b, WorkBudget& budget) {
    if (b.index() == 0 && std::get<0>(b) == 0) {
        a = Word{1};
        return StepOutcome::ok;
    }
    if (a.index() == 0) {
        const Word base = std::get<0>(a);
        if (base == 0 || base == 1) {
            return StepOutcome::ok;
        }
        if (base == -1) {
            const bool odd = b.index() == 0 ? (std::get<0>(b) & 1) != 0
                                            : mpz_odd_p(std::get<1>(b).get_mpz_t()) != 0;
            a = Word{odd ? -1 : 1};
            return StepOutcome::ok;
        }
    }
    // |a| >= 2, so the result has more bits than the exponent.
    if (b.index() != 0 || static_cast<std::uint64_t>(std::get<0>(b)) >= kMaxIntegerBits) {
        return StepOutcome::overflow;
    }
    const auto exponent = static_cast<std::uint64_t>(std::get<0>(b));
    const std::uint64_t base_bits = bit_length(a);
    if ((base_bits - 1) * exponent + 1 > kMaxIntegerBits) {
        return StepOutcome::overflow;
    }
    const std::uint64_t most_bits = base_bits * exponent;
    if (a.index() == 0 && most_bits <= 62) {
        Word base = std::get<0>(a);
        Word result = 1;
        for (std::uint64_t e = exponent; e != 0; e >>= 1) {
            if (e & 1) {
                result *= base;
            }
            if (e > 1) {
                base *= base;
            }
        }
        a = result;
        return StepOutcome::ok;
    }
    if (const StepOutcome s = afford(budget, most_bits); s != StepOutcome::ok) {
        return s;
    }
    mpz_class result;
    if (a.index() != 0 || !wide_power(std::get<0>(a), exponent, most_bits, result)) {
        mpz_class base = to_mpz(std::move(a));
        // The exponent is below kMaxIntegerBits, within an unsigned long of any width.
        mpz_pow_ui(result.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(exponent));
    }
    spend(budget, bit_length(result));
    if (const StepOutcome s = check_integer_size(result); s != StepOutcome::ok) {
        return s;
    }
    store_integer(a, std::move(result));
    return StepOutcome::ok;
}

// Exact + - * on integers of any size, once the machine-word operation has not applied.
StepOutcome big_integer_op(RingOp op, Value& a, Value& b, WorkBudget& budget) {
    const std::uint64_t bits_a = bit_length(a);
    const std::uint64_t bits_b = bit_length(b);
    std::uint64_t most_bits = std::max(bits_a, bits_b) + 1;
    if (op == RingOp::multiply) {
        // A product has bits_a + bits_b or bits_a + bits_b - 1 bits.
        if (bits_a + bits_b > kMaxIntegerBits + 1) {
            return StepOutcome::overflow;
        }
        most_bits = bits_a + bits_b;
    }
    if (const StepOutcome s = afford(budget, most_bits, ring_work(op, bits_a, bits_b, most_bits));
        s != StepOutcome::ok) {
        return s;
    }
    const mpz_class x = to_mpz(std::move(a));
    const mpz_class y = to_mpz(std::move(b));
    mpz_class result;
    switch (op) {
    case RingOp::add:
        mpz_add(result.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        break;
    case RingOp::subtract:
        mpz_sub(result.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        break;
    case RingOp::multiply:
        mpz_mul(result.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        break;
    }
    const std::uint64_t result_bits = bit_length(result);
    spend(budget, result_bits, ring_work(op, bits_a, bits_b, result_bits));
    if (const StepOutcome s = check_integer_size(result); s != StepOutcome::ok) {
        return s;
    }
    store_integer(a, std::move(result));
    return StepOutcome::ok;
}

// Digits needed at least for an integer of `bits` bits: 10^(d-1) has more than
// (d-1) * log2(10) bits.
bool digits_exceed_bits(std::size_t significant_digits) {
    return (static_cast<std::uint64_t>(significant_digits) - 1) * 3321928 / 1000000 + 1 >
           kMaxIntegerBits;
}

// The value of at most 19 ASCII digits, eight at a time while eight are left.
std::uint64_t digits_value(std::string_view digits) {
    std::uint64_t v = 0;
    std::size_t i = 0;
    for (; i + 8 <= digits.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, digits.data() + i, sizeof word);
        v = v * 100'000'000 + tokens::detail::digit_run(word).value;
    }
    for (; i < digits.size(); ++i) {
        v = v * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    return v;
}

constexpr unsigned long power_of_ten(std::size_t exponent) {
    unsigned long p = 1;
    for (std::size_t i = 0; i < exponent; ++i) {
        p *= 10;
    }
    return p;
}

// An integer of more than 38 digits (parse_wide_integer reads the shorter ones), as many at a time
// as an unsigned long holds (nineteen in 64 bits, nine in 32), without the NUL-terminated copy that
// mpz_set_str needs; long texts go to mpz_set_str, which is faster than quadratic on them.
void set_from_digits(mpz_class& z, std::string_view digits) {
    // 10^19 < 2^64, 10^9 < 2^32
    constexpr std::size_t kWordDigits = sizeof(unsigned long) >= 8 ? 19 : 9;
    constexpr std::size_t kChunkedDigits = 95;
    constexpr unsigned long kWordScale = power_of_ten(kWordDigits);
    if (digits.size() > kChunkedDigits) {
        mpz_set_str(z.get_mpz_t(), std::string(digits).c_str(), 10);
        return;
    }
    // One allocation: room for 10^size, which has at most size * log2(10) + 1 bits.
    mpz_realloc2(z.get_mpz_t(), digits.size() * 3322 / 1000 + 1 + 64);
    std::size_t first = digits.size() % kWordDigits;
    if (first == 0) {
        first = kWordDigits;
    }
    mpz_set_ui(z.get_mpz_t(), static_cast<unsigned long>(digits_value(digits.substr(0, first))));
    for (std::size_t i = first; i < digits.size(); i += kWordDigits) {
        mpz_mul_ui(z.get_mpz_t(), z.get_mpz_t(), kWordScale);
        mpz_add_ui(z.get_mpz_t(), z.get_mpz_t(),
                   static_cast<unsigned long>(digits_value(digits.substr(i, kWordDigits))));
    }
}

std::uint64_t wide_bit_length(WideInt v) {
    const Wide magnitude = v < 0 ? 0 - static_cast<Wide>(v) : static_cast<Wide>(v);
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const auto low = static_cast<std::uint64_t>(magnitude);
    if (high != 0) {
        return 128 - static_cast<std::uint64_t>(__builtin_clzll(high));
    }
    return low == 0 ? 0 : 64 - static_cast<std::uint64_t>(__builtin_clzll(low));
}

constexpr WideInt kWideMin = static_cast<WideInt>(Wide{1} << 127);

} // namespace

StepOutcome parse_wide_integer(std::string_view digits, std::uint64_t low_word, WideInt& out,
                               WorkBudget& budget) {
    if (const StepOutcome s =
            afford(budget, kTextReadingWeight * (digits.size() * 3322 / 1000 + 1));
        s != StepOutcome::ok) {
        return s;
    }
    // The last 19 digits are below 10^19 < 2^64: the value modulo 2^64 less the rest's
    // share gives them whole.
    constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL;
    const std::uint64_t high = digits_value(digits.substr(0, digits.size() - 19));
    const std::uint64_t low = low_word - high * kChunk;
    out = static_cast<WideInt>(Wide{high} * kChunk + low); // below 10^38 < 2^127
    spend(budget, kTextReadingWeight * wide_bit_length(out));
    return StepOutcome::ok;
}

StepOutcome parse_wide_integer(std::string_view digits, WideInt& out, WorkBudget& budget) {
    std::uint64_t low_word = 0;
    for (const char c : digits) {
        low_word = low_word * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return parse_wide_integer(digits, low_word, out, budget);
}

bool wide_ring(RingOp op, WideInt x, WideInt y, WideInt& r, WorkBudget& budget, StepOutcome& s) {
    bool overflows;
    switch (op) {
    case RingOp::add:
        overflows = __builtin_add_overflow(x, y, &r);
        break;
    case RingOp::subtract:
        overflows = __builtin_sub_overflow(x, y, &r);
        break;
    default:
        overflows = __builtin_mul_overflow(x, y, &r);
        break;
    }
    if (overflows || r == kWideMin) {
        return false;
    }
    // As big_integer_op pays.
    const std::uint64_t bits_a = wide_bit_length(x);
    const std::uint64_t bits_b = wide_bit_length(y);
    const std::uint64_t most_bits =
        op == RingOp::multiply ? bits_a + bits_b : std::max(bits_a, bits_b) + 1;
    s = afford(budget, most_bits, ring_work(op, bits_a, bits_b, most_bits));
    if (s != StepOutcome::ok) {
        return true;
    }
    const std::uint64_t result_bits = wide_bit_length(r);
    spend(budget, result_bits, ring_work(op, bits_a, bits_b, result_bits));
    return true;
}

StepOutcome wide_product(WideInt x, WideInt y, mpz_class& r, WorkBudget& budget) {
    const std::uint64_t bits_a = wide_bit_length(x);
    const std::uint64_t bits_b = wide_bit_length(y);
    const std::uint64_t most_bits = bits_a + bits_b;
    if (const StepOutcome s =
            afford(budget, most_bits, ring_work(RingOp::multiply, bits_a, bits_b, most_bits));
        s != StepOutcome::ok) {
        return s;
    }
    // Schoolbook on two limbs each: four partial products of 64 by 64 bits.
    const Wide a = x < 0 ? 0 - static_cast<Wide>(x) : static_cast<Wide>(x);
    const Wide b = y < 0 ? 0 - static_cast<Wide>(y) : static_cast<Wide>(y);
    const auto a0 = static_cast<std::uint64_t>(a);
    const auto a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b);
    const auto b1 = static_cast<std::uint64_t>(b >> 64);
    const Wide low = static_cast<Wide>(a0) * b0;
    const Wide cross1 = static_cast<Wide>(a0) * b1;
    const Wide cross2 = static_cast<Wide>(a1) * b0;
    const Wide high = static_cast<Wide>(a1) * b1;
    // The middle column: three terms of 64 bits, its carry into the high half.
    const Wide middle =
        (low >> 64) + static_cast<std::uint64_t>(cross1) + static_cast<std::uint64_t>(cross2);
    const Wide upper = high + (cross1 >> 64) + (cross2 >> 64) + (middle >> 64);
    mp_limb_t* const limbs = mpz_limbs_write(r.get_mpz_t(), 4);
    limbs[0] = static_cast<mp_limb_t>(low);
    limbs[1] = static_cast<mp_limb_t>(middle);
    limbs[2] = static_cast<mp_limb_t>(upper);
    limbs[3] = static_cast<mp_limb_t>(upper >> 64);
    int count = 4;
    while (count > 0 && limbs[count - 1] == 0) {
        --count;
    }
    mpz_limbs_finish(r.get_mpz_t(), (x < 0) != (y < 0) ? -count : count);
    const std::uint64_t result_bits = integer_bit_length(r);
    spend(budget, result_bits, ring_work(RingOp::multiply, bits_a, bits_b, result_bits));
    return StepOutcome::ok;
}

bool wide_power(WideInt base, Word exponent, WideInt& r, WorkBudget& budget, StepOutcome& s) {
    // As integer_power decides, in the same order.
    if (exponent < 0) {
        return false;
    }
    s = StepOutcome::ok;
    if (exponent == 0) {
        r = 1;
        return true;
    }
    if (base == 0 || base == 1) {
        r = base;
        return true;
    }
    if (base == -1) {
        r = (exponent & 1) != 0 ? -1 : 1;
        return true;
    }
    const auto e = static_cast<std::uint64_t>(exponent);
    const std::uint64_t base_bits = wide_bit_length(base);
    if (e >= kMaxIntegerBits || (base_bits - 1) * e + 1 > kMaxIntegerBits) {
        s = StepOutcome::overflow;
        return true;
    }
    if ((base_bits - 1) * e + 1 > 127) {
        return false; // the fewest bits the result may have
    }
    const std::uint64_t most_bits = base_bits * e;
    if (most_bits <= 62) {
        auto square = static_cast<Word>(base);
        Word result = 1;
        for (std::uint64_t k = e; k != 0; k >>= 1) {
            if ((k & 1) != 0) {
                result *= square;
            }
            if (k > 1) {
                square *= square;
            }
        }
        r = result;
        return true;
    }
    s = afford(budget, most_bits);
    if (s != StepOutcome::ok) {
        return true;
    }
    // Between the fewest and the most bits it may have, the result is computed with a
    // check at each product: a square that overflows is a factor of the result, which
    // then overflows too.
    Wide square = base < 0 ? 0 - static_cast<Wide>(base) : static_cast<Wide>(base);
    Wide result = 1;
    for (std::uint64_t k = e; k != 0; k >>= 1) {
        if ((k & 1) != 0 && __builtin_mul_overflow(result, square, &result)) {
            return false;
        }
        if (k > 1 && __builtin_mul_overflow(square, square, &square)) {
            return false;
        }
    }
    if ((result >> 127) != 0) {
        return false;
    }
    r = base < 0 && (e & 1) != 0 ? -static_cast<WideInt>(result) : static_cast<WideInt>(result);
    spend(budget, wide_bit_length(r));
    return true;
}

mpz_class wide_integer(WideInt v) {
    mpz_class z;
    set_wide(z, v < 0 ? 0 - static_cast<Wide>(v) : static_cast<Wide>(v), v < 0);
    return z;
}

bool integer_as_wide(const mpz_class& z, WideInt& out) {
    const __mpz_struct* const raw = z.get_mpz_t();
    const int limbs = raw->_mp_size < 0 ? -raw->_mp_size : raw->_mp_size;
    if (limbs > 2 || (limbs == 2 && (raw->_mp_d[1] >> 63) != 0)) {
        return false;
    }
    Wide magnitude = limbs == 0 ? 0 : raw->_mp_d[0];
    if (limbs == 2) {
        magnitude |= static_cast<Wide>(raw->_mp_d[1]) << 64;
    }
    out = raw->_mp_size < 0 ? -static_cast<WideInt>(magnitude) : static_cast<WideInt>(magnitude);
    return true;
}

StepOutcome parse_integer(std::string_view digits, Value& out, WorkBudget& budget) {
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
    if (digits.size() <= 18) { // below 10^18 < 2^63
        Word v = 0;
        for (const char c : digits) {
            v = v * 10 + (c - '0');
        }
        out = v;
        return StepOutcome::ok;
    }
    if (digits_exceed_bits(digits.size())) {
        return StepOutcome::overflow;
    }
    if (digits.size() <= 38) {
        WideInt wide = 0;
        if (const StepOutcome s = parse_wide_integer(digits, wide, budget); s != StepOutcome::ok) {
            return s;
        }
        if (wide_fits_word(wide)) {
            out = static_cast<Word>(wide);
        } else {
            out = wide_integer(wide);
        }
        return StepOutcome::ok;
    }
    if (const StepOutcome s =
            afford(budget, kTextReadingWeight * (digits.size() * 3322 / 1000 + 1));
        s != StepOutcome::ok) {
        return s;
    }
    mpz_class z;
    set_from_digits(z, digits);
    spend(budget, kTextReadingWeight * bit_length(z));
    if (const StepOutcome s = check_integer_size(z); s != StepOutcome::ok) {
        return s;
    }
    store_integer(out, std::move(z));
    return StepOutcome::ok;
}

namespace {

// Digits with at most one point and no exponent, whose digits make an integer m of at most
// 53 bits and whose decimals number f <= 22: m and 10^f are then both exact doubles, and
// one IEEE division gives the double nearest to m / 10^f. Most numbers typed are such; at
// most 19 characters keep m within 64 bits while it is read.
bool parse_short_decimal(std::string_view text, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                              1e14, 1e15, 1e16, 1e17, 1e18};
    if (text.empty() || text.size() > 19) {
        return false;
    }
    std::uint64_t digits = 0;
    std::size_t point = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' && point == text.size()) {
            point = i;
        } else {
            return false;
        }
    }
    const bool has_point = point != text.size();
    if ((has_point && text.size() == 1) || digits > (std::uint64_t{1} << 53)) {
        return false; // "." alone, or m too wide for a double
    }
    const std::size_t decimals = has_point ? text.size() - point - 1 : 0;
    out = static_cast<double>(digits) / kPowersOfTen[decimals];
    return true;
}

} // namespace

bool parse_real(std::string_view text, double& out) {
    if (parse_short_decimal(text, out)) {
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (end != text.data() + text.size()) {
        return false;
    }
    if (error != std::errc::result_out_of_range) {
        return error == std::errc();
    }
    // Out of range: decide between infinity and zero from the decimal exponent of the
    // first significant digit (the reader has left `value` untouched).
    std::int64_t position = 0; // exponent of the first significant digit, before the "e" part
    bool seen_point = false;
    bool found = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            seen_point = true;
        } else if (!found && text[i] != '0') {
            found = true;
            if (seen_point) {
                --position;
            }
        } else if (found && !seen_point) {
            ++position;
        } else if (!found && seen_point) {
            --position;
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size()) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        for (; i < text.size(); ++i) {
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    out = position + exponent > 0 ? HUGE_VAL : 0.0;
    return true;
}

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t), "a limb is a machine word");

StepOutcome integer_to_real(const mpz_class& integer, double& out) {
    if (machine::fits_word(integer.get_mpz_t())) {
        out = static_cast<double>(machine::get_word(integer.get_mpz_t()));
        return StepOutcome::ok;
    }
    // Below 2^960 (15 limbs) the value is within the doubles' range: rounded here from
    // its top 64 bits and a sticky bit, to nearest, ties to even, as MPFR does.
    const __mpz_struct* const raw = integer.get_mpz_t();
    const auto count = static_cast<std::size_t>(raw->_mp_size < 0 ? -raw->_mp_size : raw->_mp_size);
    if (count <= 15) {
        const mp_limb_t* const words = raw->_mp_d;
        const auto bits = count * 64 - static_cast<std::size_t>(__builtin_clzll(words[count - 1]));
        const std::size_t below = bits - 64; // count >= 2: the value has over 64 bits
        const std::size_t at = below / 64;
        const auto offset = static_cast<unsigned>(below % 64);
        std::uint64_t top = words[at] >> offset;
        if (offset != 0) {
            top |= words[at + 1] << (64 - offset);
        }
        bool sticky = offset != 0 && (words[at] & ((std::uint64_t{1} << offset) - 1)) != 0;
        for (std::size_t k = 0; k < at && !sticky; ++k) {
            sticky = words[k] != 0;
        }
        std::uint64_t kept = top >> 11; // the 53 bits of a double
        const std::uint64_t rest = top & 0x7ff;
        if (rest > 0x400 || (rest == 0x400 && (sticky || (kept & 1) != 0))) {
            ++kept; // at most 2^53: still exact
        }
        const double d = std::ldexp(static_cast<double>(kept), static_cast<int>(below) + 11);
        out = raw->_mp_size < 0 ? -d : d;
        return StepOutcome::ok;
    }
    return integer_to_real_by_mpfr(integer, out);
}

StepOutcome integer_to_real_by_mpfr(const mpz_class& integer, double& out) {
    if (mpz_cmpabs_d(integer.get_mpz_t(), DBL_MAX) > 0) {
        return StepOutcome::overflow;
    }
    // At most DBL_MAX in magnitude: rounding to 53 bits stays finite and normal.
    MpfrNumber r(53);
    mpfr_set_z(r.value, integer.get_mpz_t(), MPFR_RNDN);
    out = mpfr_get_d(r.value, MPFR_RNDN);
    return StepOutcome::ok;
}

namespace {

// +, - and *: a machine-word result when it fits, else the exact big integer, else doubles.
template <RingOp op> StepOutcome ring_op(Value& a, Value& b, WorkBudget& budget) {
    if (a.index() == 0 && b.index() == 0) {
        Word r;
        if (machine::word_ring<op>(std::get<0>(a), std::get<0>(b), r)) {
            a = r;
            return StepOutcome::ok;
        }
    }
    if (is_integer(a) && is_integer(b)) {
        return big_integer_op(op, a, b, budget);
    }
    double x, y;
    if (const StepOutcome s = to_doubles(a, b, x, y); s != StepOutcome::ok) {
        return s;
    }
    a = machine::real_ring<op>(x, y);
    return StepOutcome::ok;
}

// / and % once an operand is real.
template <class RealOp> StepOutcome real_division_op(Value& a, const Value& b, RealOp real_op) {
    double x, y;
    if (const StepOutcome s = to_doubles(a, b, x, y); s != StepOutcome::ok) {
        return s;
    }
    if (machine::divides_by_zero(y)) {
        return StepOutcome::division_by_zero;
    }
    a = real_op(x, y);
    return StepOutcome::ok;
}

} // namespace

StepOutcome add(Value& a, Value& b, WorkBudget& budget) {
    return ring_op<RingOp::add>(a, b, budget);
}

StepOutcome subtract(Value& a, Value& b, WorkBudget& budget) {
    return ring_op<RingOp::subtract>(a, b, budget);
}

StepOutcome multiply(Value& a, Value& b, WorkBudget& budget) {
    return ring_op<RingOp::multiply>(a, b, budget);
}

StepOutcome divide(Value& a, Value& b, WorkBudget& budget) {
    if (is_integer(a) && is_integer(b)) {
        if (b.index() == 0 && std::get<0>(b) == 0) {
            return StepOutcome::division_by_zero;
        }
        if (a.index() == 0 && b.index() == 0) {
            double q;
            if (machine::word_quotient(std::get<0>(a), std::get<0>(b), q)) {
                a = q;
                return StepOutcome::ok;
            }
        }
        // The dividend is copied whole into a binary float, the divisor read whole.
        if (const StepOutcome s = pay(budget, bit_length(a) + bit_length(b));
            s != StepOutcome::ok) {
            return s;
        }
        const mpz_class x = to_mpz(std::move(a));
        const mpz_class y = to_mpz(std::move(b));
        double q;
        if (const StepOutcome s = exact_quotient(x, y, q); s != StepOutcome::ok) {
            return s;
        }
        a = q;
        return StepOutcome::ok;
    }
    return real_division_op(a, b, machine::real_quotient);
}

StepOutcome remainder(Value& a, Value& b, WorkBudget& budget) {
    if (is_integer(a) && is_integer(b)) {
        if (b.index() == 0) {
            const Word y = std::get<0>(b);
            if (y == 0) {
                return StepOutcome::division_by_zero;
            }
            if (a.index() == 0) {
                a = machine::word_remainder(std::get<0>(a), y);
                return StepOutcome::ok;
            }
        }
        if (const StepOutcome s = pay(budget, remainder_cost(bit_length(a), bit_length(b)));
            s != StepOutcome::ok) {
            return s;
        }
        const mpz_class x = to_mpz(std::move(a));
        const mpz_class y = to_mpz(std::move(b));
        mpz_class r;
        mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); // floored: sign of y
        store_integer(a, std::move(r));
        return StepOutcome::ok;
    }
    return real_division_op(a, b, real_remainder);
}

StepOutcome power(Value& a, Value& b, WorkBudget& budget) {
    if (is_integer(a) && is_integer(b)) {
        const bool negative_exponent =
            b.index() == 0 ? std::get<0>(b) < 0 : sgn(std::get<1>(b)) < 0;
        if (!negative_exponent) {
            return integer_power(a, b, budget);
        }
    }
    double x, y, r = 0;
    if (const StepOutcome s = to_doubles(a, b, x, y); s != StepOutcome::ok) {
        return s;
    }
    if (const StepOutcome s = real_power(x, y, r); s != StepOutcome::ok) {
        return s;
    }
    a = r;
    return StepOutcome::ok;
}

void negate(Value& a) {
    switch (a.index()) {
    case 0:
        if (std::get<0>(a) == machine::kWordMin) {
            a = -machine::word_integer(machine::kWordMin);
        } else {
            a = -std::get<0>(a);
        }
        return;
    case 1: {
        mpz_class z = -std::get<1>(a);
        store_integer(a, std::move(z));
        return;
    }
    default:
        a = -std::get<2>(a);
        return;
    }
}

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(std::uint64_t),
              "a limb is a whole machine word");

std::uint64_t integer_bit_length(const mpz_class& z) {
    // From the limbs: mpz_sizeinbase is a call as dear as the small operation it weighs.
    const __mpz_struct* raw = z.get_mpz_t();
    if (raw->_mp_size == 0) {
        return 0;
    }
    const std::uint64_t limbs = raw->_mp_size < 0 ? 0 - static_cast<std::uint64_t>(raw->_mp_size)
                                                  : static_cast<std::uint64_t>(raw->_mp_size);
    const auto top = static_cast<std::uint64_t>(raw->_mp_d[limbs - 1]);
    return limbs * 64 - static_cast<std::uint64_t>(__builtin_clzll(top));
}

} // namespace norvique::arithmetic
