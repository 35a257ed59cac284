// The limit stand-in: the least a program can do to answer the batch of
// bench/make_batch.py line by line, as a floor for what norvique-eval's batch costs.
//
//     limit_stand_in [--no-two-decimals --no-separator] < formulas.txt
//     limit_stand_in --check-formatting COUNT
//
// It reads its input in big blocks and parses each line by recursive descent, reading
// digits by hand on a local cursor: a short decimal is one IEEE division by an exact power
// of ten, where that quotient is the correctly rounded value. It computes on __int128,
// keeps a product of two of them exact in 256 bits, and only then goes to GMP; reals are
// doubles. It writes each result as norvique-eval's label shows it into a big output
// buffer: with the default display (two decimals, grouped digits) or, with both options
// off, in canonical text. The shortest digits of a double come from Dragonbox; the two
// decimals of the default display are the exact rounding of d x 100, printed from that
// integer.
//
// It knows only the batch's grammar: numbers with a decimal comma, + - * / ^ \, signs and
// parentheses. Anything else ends it with status 3, naming the line: it is a yardstick,
// not a calculator. bench/compare_limit.sh checks that its output bytes are
// norvique-eval's, and runs --check-formatting, which compares its own ways of writing a
// double with the standard conversions on COUNT doubles and fails on any difference.

#include <dragonbox/dragonbox.h>
#include <gmp.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

__extension__ using Int = __int128;
__extension__ using UInt = unsigned __int128;

[[noreturn]] void outside_grammar(std::string_view line) {
    std::fprintf(stderr, "limit_stand_in: outside the batch's grammar: %.*s\n",
                 static_cast<int>(line.size()), line.data());
    std::exit(3);
}

// --- values ------------------------------------------------------------------------

// A 256-bit magnitude, least significant word first.
struct Wide {
    std::uint64_t word[4];
};

// An exact integer (on __int128 while it fits, a product of two of them in 256 bits, else
// in GMP) or a double. The 256-bit and GMP integers live in per-line pools.
struct Value {
    enum Kind : std::uint8_t { small, wide, big, real } kind = small;
    bool negative = false; // the sign of a wide integer
    union {
        Int i;
        double d;
        Wide* w;
        mpz_ptr z;
    };
    Value() : i(0) {}
};

template <typename T, int Size> struct Pool {
    T item[Size];
    int used = 0;
    T* take() {
        if (used == Size) {
            std::fprintf(stderr, "limit_stand_in: too many big integers in one line\n");
            std::exit(3);
        }
        return &item[used++];
    }
};

struct BigPool : Pool<mpz_t, 64> {
    BigPool() {
        for (auto& one : item) {
            mpz_init2(one, 256);
        }
    }
    mpz_ptr take_z() { return *take(); }
};

BigPool big_pool;
Pool<Wide, 64> wide_pool;

UInt magnitude_of(Int v) {
    return v < 0 ? UInt(0) - UInt(v) : UInt(v);
}

void set_int128(mpz_ptr z, Int v) {
    const UInt m = magnitude_of(v);
    const std::uint64_t words[2] = {static_cast<std::uint64_t>(m),
                                    static_cast<std::uint64_t>(m >> 64)};
    mpz_import(z, 2, -1, sizeof words[0], 0, 0, words);
    if (v < 0) {
        mpz_neg(z, z);
    }
}

// The GMP integer of `v`, made from its __int128 or its 256 bits when it has none.
mpz_ptr big_of(const Value& v) {
    if (v.kind == Value::big) {
        return v.z;
    }
    mpz_ptr z = big_pool.take_z();
    if (v.kind == Value::wide) {
        mpz_import(z, 4, -1, sizeof v.w->word[0], 0, 0, v.w->word);
        if (v.negative) {
            mpz_neg(z, z);
        }
    } else {
        set_int128(z, v.i);
    }
    return z;
}

// Back to __int128 when the GMP integer fits: the result is then the same value.
void settle(Value& v, mpz_ptr z) {
    if (mpz_sizeinbase(z, 2) <= 126) {
        std::size_t count = 0;
        std::uint64_t limbs[2] = {0, 0};
        mpz_export(limbs, &count, -1, sizeof limbs[0], 0, 0, z);
        const UInt m = (UInt(limbs[1]) << 64) | limbs[0];
        v.kind = Value::small;
        v.i = mpz_sgn(z) < 0 ? -Int(m) : Int(m);
        return;
    }
    v.kind = Value::big;
    v.z = z;
}

// The exact product of two 128-bit magnitudes.
void multiply_wide(UInt a, UInt b, Wide& out) {
    const auto a0 = static_cast<std::uint64_t>(a);
    const auto a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b);
    const auto b1 = static_cast<std::uint64_t>(b >> 64);
    const UInt p00 = UInt(a0) * b0;
    const UInt p01 = UInt(a0) * b1;
    const UInt p10 = UInt(a1) * b0;
    const UInt p11 = UInt(a1) * b1;
    const UInt middle =
        (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    out.word[0] = static_cast<std::uint64_t>(p00);
    out.word[1] = static_cast<std::uint64_t>(middle);
    const UInt upper = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    out.word[2] = static_cast<std::uint64_t>(upper);
    out.word[3] = static_cast<std::uint64_t>(upper >> 64);
}

// The double nearest to the integer of `count` words (least significant first), ties to
// even; an infinity beyond the largest double.
double nearest_double(const std::uint64_t* words, std::size_t count, bool negative) {
    while (count > 0 && words[count - 1] == 0) {
        --count;
    }
    double d = 0;
    if (count == 1) {
        d = static_cast<double>(words[0]); // rounds to nearest, ties to even
    } else if (count > 1) {
        const auto bits = count * 64 - static_cast<std::size_t>(std::countl_zero(words[count - 1]));
        const std::size_t below = bits - 64; // the bits under the top 64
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
        std::uint64_t kept = top >> 11; // 53 bits
        const std::uint64_t rest = top & 0x7ff;
        if (rest > 0x400 || (rest == 0x400 && (sticky || (kept & 1) != 0))) {
            ++kept; // at most 2^53: still exact
        }
        d = std::ldexp(static_cast<double>(kept), static_cast<int>(below) + 11);
    }
    return negative ? -d : d;
}

// The nearest double, ties to even (as a decimal text of the integer would read).
double to_double(const Value& v) {
    switch (v.kind) {
    case Value::real:
        return v.d;
    case Value::small:
        return static_cast<double>(v.i); // rounds to nearest, ties to even
    case Value::wide:
        return nearest_double(v.w->word, 4, v.negative);
    case Value::big:
        break;
    }
    const auto size = v.z->_mp_size;
    return nearest_double(v.z->_mp_d, static_cast<std::size_t>(size < 0 ? -size : size), size < 0);
}

constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// --- parsing and computing ---------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view line) : line_(line), p_(line.data()), end_(p_ + line.size()) {}

    void parse(Value& v) {
        sum(v);
        if (p_ != end_) {
            outside_grammar(line_);
        }
    }

private:
    char peek() const { return p_ != end_ ? *p_ : '\0'; }

    void sum(Value& left) {
        term(left);
        for (;;) {
            const char c = peek();
            if (c != '+' && c != '-') {
                return;
            }
            ++p_;
            Value right;
            term(right);
            ring(left, right, c);
        }
    }

    void term(Value& left) {
        sign(left);
        for (;;) {
            const char c = peek();
            if (c != '*' && c != '/' && c != '\\') {
                return;
            }
            ++p_;
            Value right;
            sign(right);
            if (c == '*') {
                ring(left, right, c);
            } else if (c == '/') {
                divide(left, right);
            } else {
                remainder(left, right);
            }
        }
    }

    // Signs bind looser than "^" on their right: -2^2 is -(2^2).
    void sign(Value& v) {
        if (peek() == '-') {
            ++p_;
            sign(v);
            negate(v);
            return;
        }
        if (peek() == '+') {
            ++p_;
            sign(v);
            return;
        }
        operand(v);
        if (peek() == '^') {
            ++p_;
            Value exponent;
            sign(exponent);
            power(v, exponent);
        }
    }

    void operand(Value& v) {
        if (peek() == '(') {
            ++p_;
            sum(v);
            if (peek() != ')') {
                outside_grammar(line_);
            }
            ++p_;
            return;
        }
        const char* const start = p_;
        const char* p = p_;
        const char* const end = end_;
        // Up to 19 digits are exact in 64 bits.
        std::uint64_t n = 0;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10 && p - start < 19) {
            n = n * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
            ++p;
        }
        const char* const whole_end = p;
        const auto whole_digits = whole_end - start;
        if (whole_digits == 0) {
            outside_grammar(line_);
        }
        if (p != end && *p == ',') {
            ++p;
            const char* const fraction_start = p;
            while (p != end && static_cast<unsigned char>(*p - '0') < 10 &&
                   p - start < 20) { // 19 digits with the comma
                n = n * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
            const char* const fast_end = p;
            while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
                ++p;
            }
            p_ = p;
            v.kind = Value::real;
            const auto fraction_digits = p - fraction_start;
            // n and 10^k both exact as doubles: their IEEE quotient is the correctly
            // rounded decimal.
            if (whole_digits <= 19 && fast_end == p && n <= (std::uint64_t{1} << 53) &&
                fraction_digits <= 22) {
                v.d = static_cast<double>(n) / kExactPowersOfTen[fraction_digits];
                return;
            }
            char text[128]; // from_chars reads a point
            const auto length = static_cast<std::size_t>(p - start);
            if (length >= sizeof text) {
                outside_grammar(line_);
            }
            std::memcpy(text, start, length);
            text[whole_digits] = '.';
            std::from_chars(text, text + length, v.d);
            return;
        }
        p_ = p;
        if (whole_digits <= 19) {
            v.i = n;
            return;
        }
        if (whole_digits <= 38) {
            std::uint64_t low = 0;
            for (const char* q = start + 19; q != whole_end; ++q) {
                low = low * 10 + static_cast<unsigned>(*q - '0');
            }
            static constexpr std::uint64_t kPowers[20] = {1,
                                                          10,
                                                          100,
                                                          1000,
                                                          10000,
                                                          100000,
                                                          1000000,
                                                          10000000,
                                                          100000000,
                                                          1000000000,
                                                          10000000000,
                                                          100000000000,
                                                          1000000000000,
                                                          10000000000000,
                                                          100000000000000,
                                                          1000000000000000,
                                                          10000000000000000,
                                                          100000000000000000,
                                                          1000000000000000000,
                                                          10000000000000000000ULL};
            v.i = Int(UInt(n) * kPowers[whole_digits - 19] + low);
            return;
        }
        char text[1024];
        const auto digits = static_cast<std::size_t>(whole_digits);
        if (digits >= sizeof text) {
            outside_grammar(line_);
        }
        std::memcpy(text, start, digits);
        text[digits] = '\0';
        v.kind = Value::big;
        v.z = big_pool.take_z();
        mpz_set_str(v.z, text, 10);
    }

    static void negate(Value& v) {
        if (v.kind == Value::real) {
            v.d = -v.d;
        } else if (v.kind == Value::wide) {
            v.negative = !v.negative;
        } else if (Int r; v.kind == Value::small && !__builtin_sub_overflow(Int(0), v.i, &r)) {
            v.i = r;
        } else {
            mpz_ptr z = big_pool.take_z();
            mpz_neg(z, big_of(v));
            settle(v, z);
        }
    }

    static void ring(Value& a, const Value& b, char op) {
        if (a.kind == Value::real || b.kind == Value::real) {
            const double x = to_double(a);
            const double y = to_double(b);
            a.d = op == '+' ? x + y : op == '-' ? x - y : x * y;
            a.kind = Value::real;
            return;
        }
        if (a.kind == Value::small && b.kind == Value::small) {
            Int r;
            const bool overflow = op == '+'   ? __builtin_add_overflow(a.i, b.i, &r)
                                  : op == '-' ? __builtin_sub_overflow(a.i, b.i, &r)
                                              : __builtin_mul_overflow(a.i, b.i, &r);
            if (!overflow) {
                a.i = r;
                return;
            }
            if (op == '*') {
                Wide* const w = wide_pool.take();
                multiply_wide(magnitude_of(a.i), magnitude_of(b.i), *w);
                a.negative = (a.i < 0) != (b.i < 0);
                a.kind = Value::wide;
                a.w = w;
                return;
            }
        }
        mpz_ptr z = big_pool.take_z();
        mpz_ptr x = big_of(a);
        mpz_ptr y = big_of(b);
        if (op == '+') {
            mpz_add(z, x, y);
        } else if (op == '-') {
            mpz_sub(z, x, y);
        } else {
            mpz_mul(z, x, y);
        }
        settle(a, z);
    }

    // Two integers give the double of their quotient: one IEEE division while both are
    // exact as doubles, which the batch's divisions always are.
    void divide(Value& a, const Value& b) {
        constexpr Int exact = Int(1) << 53;
        const auto beyond = [&](const Value& v) {
            return v.kind == Value::wide || v.kind == Value::big ||
                   (v.kind == Value::small && (v.i > exact || v.i < -exact));
        };
        if (a.kind != Value::real && b.kind != Value::real && (beyond(a) || beyond(b))) {
            outside_grammar(line_);
        }
        const double x = to_double(a);
        const double y = to_double(b);
        if (y == 0) {
            outside_grammar(line_);
        }
        a.d = x / y;
        a.kind = Value::real;
    }

    // The floored remainder of two integers.
    void remainder(Value& a, const Value& b) {
        if (a.kind != Value::small || b.kind != Value::small || b.i == 0) {
            outside_grammar(line_);
        }
        Int r = a.i % b.i;
        if (r != 0 && ((r < 0) != (b.i < 0))) {
            r += b.i;
        }
        a.i = r;
    }

    // A whole power of an integer, exact.
    void power(Value& base, const Value& exponent) {
        if (base.kind != Value::small || exponent.kind != Value::small || exponent.i < 0 ||
            exponent.i > 100'000) {
            outside_grammar(line_);
        }
        const auto e = static_cast<unsigned long>(exponent.i);
        Int result = 1;
        Int square = base.i;
        bool fits = true;
        for (unsigned long left = e; left != 0; left >>= 1) {
            if ((left & 1) != 0 && __builtin_mul_overflow(result, square, &result)) {
                fits = false;
                break;
            }
            if (left > 1 && __builtin_mul_overflow(square, square, &square)) {
                fits = false;
                break;
            }
        }
        if (fits) {
            base.i = result;
            return;
        }
        mpz_ptr z = big_pool.take_z();
        mpz_pow_ui(z, big_of(base), e);
        settle(base, z);
    }

    std::string_view line_;
    const char* p_;
    const char* const end_;
};

// --- output ------------------------------------------------------------------------

constexpr char kPairs[201] = "00010203040506070809"
                             "10111213141516171819"
                             "20212223242526272829"
                             "30313233343536373839"
                             "40414243444546474849"
                             "50515253545556575859"
                             "60616263646566676869"
                             "70717273747576777879"
                             "80818283848586878889"
                             "90919293949596979899";

constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL; // 10^19

// The digits of `v` written leftwards ending at `end`; gives the first.
char* digits_leftwards(char* end, std::uint64_t v) {
    while (v >= 100) {
        const auto pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        end -= 2;
        end[0] = kPairs[pair];
        end[1] = kPairs[pair + 1];
    }
    if (v >= 10) {
        end -= 2;
        end[0] = kPairs[v * 2];
        end[1] = kPairs[v * 2 + 1];
        return end;
    }
    *--end = static_cast<char>('0' + v);
    return end;
}

// Exactly 19 digits, leading zeros kept.
char* nineteen_digits_leftwards(char* end, std::uint64_t v) {
    char* const stop = end - 19;
    char* p = digits_leftwards(end, v);
    while (p != stop) {
        *--p = '0';
    }
    return p;
}

// The digits of `v` leftwards, grouped by threes.
char* grouped_leftwards(char* end, std::uint64_t v) {
    int written = 0;
    do {
        if (written == 3) {
            *--end = ' ';
            written = 0;
        }
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
        ++written;
    } while (v != 0);
    return end;
}

char* put(char* out, const char* begin, const char* end) {
    const auto size = static_cast<std::size_t>(end - begin);
    std::memcpy(out, begin, size);
    return out + size;
}

char* put(char* out, std::string_view text) {
    return put(out, text.data(), text.data() + text.size());
}

char* put_uint128(char* out, UInt m) {
    char digits[48];
    char* const end = digits + sizeof digits;
    char* begin = nullptr;
    if (m < kChunk) {
        begin = digits_leftwards(end, static_cast<std::uint64_t>(m));
    } else {
        const UInt head = m / kChunk;
        begin = nineteen_digits_leftwards(end, static_cast<std::uint64_t>(m % kChunk));
        if (head < kChunk) {
            begin = digits_leftwards(begin, static_cast<std::uint64_t>(head));
        } else {
            begin = nineteen_digits_leftwards(begin, static_cast<std::uint64_t>(head % kChunk));
            begin = digits_leftwards(begin, static_cast<std::uint64_t>(head / kChunk));
        }
    }
    return put(out, begin, end);
}

char* put_int128(char* out, Int v) {
    if (v < 0) {
        *out++ = '-';
    }
    return put_uint128(out, magnitude_of(v));
}

// The decimal digits of a 256-bit integer: chunks of 19 digits split off by division.
char* put_wide(char* out, const Wide& w, bool negative) {
    if (negative) {
        *out++ = '-';
    }
    std::uint64_t words[4] = {w.word[0], w.word[1], w.word[2], w.word[3]};
    std::size_t count = 4;
    char digits[96];
    char* const end = digits + sizeof digits;
    char* begin = end;
    for (;;) {
        while (count > 0 && words[count - 1] == 0) {
            --count;
        }
        if (count <= 1) {
            begin = digits_leftwards(begin, count == 0 ? 0 : words[0]);
            break;
        }
        std::uint64_t rest = 0;
        for (std::size_t k = count; k-- > 0;) {
            const UInt part = (UInt(rest) << 64) | words[k];
            words[k] = static_cast<std::uint64_t>(part / kChunk);
            rest = static_cast<std::uint64_t>(part % kChunk);
        }
        begin = nineteen_digits_leftwards(begin, rest);
    }
    return put(out, begin, end);
}

// The shortest round-trip digits of a finite, non-zero magnitude and the decimal
// exponent of the first.
struct Shortest {
    char text[24];
    int count;
    int exponent;
};

Shortest shortest_of(double magnitude) {
    const auto decimal = jkj::dragonbox::to_decimal(magnitude, jkj::dragonbox::policy::sign::ignore,
                                                    jkj::dragonbox::policy::trailing_zero::remove);
    Shortest s;
    char* const end = s.text + sizeof s.text;
    const char* const begin = digits_leftwards(end, decimal.significand);
    s.count = static_cast<int>(end - begin);
    std::memmove(s.text, begin, static_cast<std::size_t>(s.count));
    s.exponent = decimal.exponent + s.count - 1;
    return s;
}

// The canonical text of a double: its shortest round-trip digits, fixed for decimal
// exponents -4 to 15 (the whole digits grouped by threes when asked), else d.ddde±XX.
char* put_real(char* out, double d, bool grouped) {
    if (std::isnan(d)) {
        return put(out, "nan");
    }
    if (std::isinf(d)) {
        return put(out, d < 0 ? "-inf" : "inf");
    }
    if (d == 0) {
        return put(out, std::signbit(d) ? "-0.0" : "0.0");
    }
    if (d < 0) {
        *out++ = '-';
        d = -d;
    }
    const Shortest s = shortest_of(d);
    const int count = s.count;
    const int exponent = s.exponent;
    if (exponent < -4 || exponent > 15) {
        *out++ = s.text[0];
        if (count > 1) {
            *out++ = '.';
            out = put(out, s.text + 1, s.text + count);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e >= 100) {
            *out++ = static_cast<char>('0' + e / 100);
        }
        *out++ = kPairs[(e % 100) * 2];
        *out++ = kPairs[(e % 100) * 2 + 1];
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i) {
            *out++ = '0';
        }
        return put(out, s.text, s.text + count);
    }
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i) {
        if (grouped && i > 0 && (whole - i) % 3 == 0) {
            *out++ = ' ';
        }
        *out++ = i < count ? s.text[i] : '0';
    }
    *out++ = '.';
    if (count <= whole) {
        *out++ = '0';
        return out;
    }
    return put(out, s.text + whole, s.text + count);
}

// Both options off: the value's canonical text.
char* put_canonical(char* out, const Value& v) {
    switch (v.kind) {
    case Value::small:
        return put_int128(out, v.i);
    case Value::wide:
        return put_wide(out, *v.w, v.negative);
    case Value::big:
        mpz_get_str(out, 10, v.z);
        return out + std::strlen(out);
    case Value::real:
        break;
    }
    return put_real(out, v.d, false);
}

// Below this magnitude, the hundredths of a double stay below 10^15, so the two-decimal
// text has at most 15 significant digits and is itself the shortest text of the double
// it reads back as.
constexpr double kHundredthsLimit = 1e13;
constexpr std::uint64_t kHundredthsCountLimit = 1'000'000'000'000'000;

// The exact value of a magnitude below kHundredthsLimit times 100, rounded to an integer,
// ties to even: the two-decimal text's digits.
std::uint64_t rounded_hundredths(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    if (exponent >= 0) {
        return (significand << exponent) * 100;
    }
    const std::uint64_t scaled = significand * 100; // below 2^60
    const int shift = -exponent;
    if (shift >= 61) {
        return 0; // below half a hundredth
    }
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

// "-1 234.5": a count of hundredths, the trailing zeros of the decimals dropped to one.
char* put_hundredths(char* out, bool negative, std::uint64_t count) {
    char text[48];
    char* const end = text + sizeof text;
    char* begin = end;
    const auto cents = static_cast<unsigned>(count % 100);
    if (cents % 10 != 0) {
        *--begin = static_cast<char>('0' + cents % 10);
    }
    *--begin = static_cast<char>('0' + cents / 10);
    *--begin = '.';
    begin = grouped_leftwards(begin, count / 100);
    if (negative) {
        *--begin = '-';
    }
    return put(out, begin, end);
}

// The general way: the two-decimal text, read back, in canonical text with grouped
// whole digits.
char* put_displayed_by_conversions(char* out, double d) {
    if (!std::isfinite(d)) {
        return put_real(out, d, true);
    }
    char fixed[400];
    char* const fixed_end =
        std::to_chars(fixed, fixed + sizeof fixed, d, std::chars_format::fixed, 2).ptr;
    double rounded = 0;
    std::from_chars(fixed, fixed_end, rounded);
    return put_real(out, rounded, true);
}

char* put_displayed_real(char* out, double d) {
    const double magnitude = std::fabs(d);
    if (magnitude < kHundredthsLimit) {
        const std::uint64_t count = rounded_hundredths(magnitude);
        if (count < kHundredthsCountLimit) {
            return put_hundredths(out, std::signbit(d), count);
        }
    } else if (magnitude >= 9007199254740992.0 && magnitude <= std::numeric_limits<double>::max()) {
        // From 2^53 up a double is whole: its two-decimal text reads back as itself.
        return put_real(out, d, true);
    }
    return put_displayed_by_conversions(out, d);
}

// Both options on: the value rounded to two decimals, the double that text reads back
// as, in canonical text with grouped whole digits. An integer that is exact as a double
// is its digits grouped and ".0".
char* put_displayed(char* out, const Value& v) {
    constexpr Int exact = Int(1) << 53;
    if (v.kind == Value::small && v.i >= -exact && v.i <= exact) {
        char text[48];
        char* const end = text + sizeof text;
        char* begin = grouped_leftwards(end, static_cast<std::uint64_t>(magnitude_of(v.i)));
        if (v.i < 0) {
            *--begin = '-';
        }
        out = put(out, begin, end);
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    return put_displayed_real(out, to_double(v));
}

// --- the check of the formatting -------------------------------------------------------

std::string canonical_by_conversions(double d, bool grouped) {
    if (std::isnan(d)) {
        return "nan";
    }
    if (std::isinf(d)) {
        return d < 0 ? "-inf" : "inf";
    }
    if (d == 0) {
        return std::signbit(d) ? "-0.0" : "0.0";
    }
    char text[64];
    char* const text_end =
        std::to_chars(text, text + sizeof text, std::fabs(d), std::chars_format::scientific).ptr;
    std::string digits;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits += *p;
        }
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), text_end, exponent);
    std::string out = d < 0 ? "-" : "";
    if (exponent < -4 || exponent > 15) {
        return out + std::string(text, text_end);
    }
    if (exponent < 0) {
        return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    std::string whole_digits = digits.substr(0, whole);
    whole_digits.resize(whole, '0');
    for (std::size_t i = 0; i < whole; ++i) {
        if (grouped && i > 0 && (whole - i) % 3 == 0) {
            out += ' ';
        }
        out += whole_digits[i];
    }
    return out + "." + (digits.size() <= whole ? "0" : digits.substr(whole));
}

std::string displayed_by_conversions(double d) {
    if (!std::isfinite(d)) {
        return canonical_by_conversions(d, true);
    }
    char fixed[400];
    char* const fixed_end =
        std::to_chars(fixed, fixed + sizeof fixed, d, std::chars_format::fixed, 2).ptr;
    double rounded = 0;
    std::from_chars(fixed, fixed_end, rounded);
    return canonical_by_conversions(rounded, true);
}

// Doubles of every kind: random bit patterns, every magnitude, ties at .xx5, the
// neighbours of 2^53, subnormals, zeros and the largest values.
int check_formatting(long count) {
    std::mt19937_64 random(20261221);
    long failures = 0;
    const auto check = [&](double d) {
        char out[512];
        const std::string fast_canonical(out, put_real(out, d, false));
        const std::string fast_displayed(out, put_displayed_real(out, d));
        const std::string canonical = canonical_by_conversions(d, false);
        const std::string displayed = displayed_by_conversions(d);
        if (fast_canonical != canonical || fast_displayed != displayed) {
            if (++failures <= 10) {
                std::fprintf(stderr, "limit_stand_in: %a: %s / %s, by the conversions %s / %s\n", d,
                             fast_canonical.c_str(), fast_displayed.c_str(), canonical.c_str(),
                             displayed.c_str());
            }
        }
    };
    for (const double d :
         {0.0, -0.0, 0.005, 0.015, 0.125, 0.375, 2.675, 1.005, 1e13, 9999999999999.995,
          9007199254740991.0, 9007199254740992.0, 9007199254740993.0,
          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()}) {
        check(d);
        check(-d);
        check(std::nextafter(d, 0.0));
        check(std::nextafter(d, std::numeric_limits<double>::infinity()));
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (long k = 0; k < count; ++k) {
        const std::uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        if (std::isfinite(d)) {
            check(d);
        }
        // A random magnitude from 10^-6 to 10^18.
        const double scaled = std::pow(10.0, unit(random) * 24 - 6) * (bits & 1 ? -1 : 1);
        check(scaled);
        // An exact tie at the third decimal: k/8 and k/200 written with few bits.
        const auto n = static_cast<std::int64_t>(random() % 100'000'000'000);
        check(static_cast<double>(n) / 8);
        check(static_cast<double>(n * 10 + 5) / 1000);
        // Whole numbers near 2^53 and a tiny value near a hundredth's half.
        check(static_cast<double>((std::int64_t{1} << 53) +
                                  static_cast<std::int64_t>(random() % 2048) - 1024));
        check(std::ldexp(static_cast<double>(random() >> 11),
                         -1074 + static_cast<int>(random() % 1100)));
    }
    if (failures > 0) {
        std::fprintf(stderr,
                     "limit_stand_in: %ld doubles written otherwise than by the conversions\n",
                     failures);
        return 1;
    }
    std::printf("formatting: the stand-in's ways agree with the conversions\n");
    return 0;
}

// --- the batch ---------------------------------------------------------------------

constexpr std::size_t kBlock = 1 << 20;
constexpr std::string_view kPrefix = "Résultat : ";

char input[kBlock];
char output[kBlock + 8192];
std::size_t output_used = 0;

void write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(1, data, size);
        if (written <= 0) {
            std::perror("limit_stand_in: write");
            std::exit(2);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void answer(std::string_view line, bool canonical) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    big_pool.used = 0;
    wide_pool.used = 0;
    Parser parser(line);
    Value v;
    parser.parse(v);
    char* out = output + output_used;
    out = put(out, kPrefix);
    out = canonical ? put_canonical(out, v) : put_displayed(out, v);
    *out++ = '\n';
    output_used = static_cast<std::size_t>(out - output);
    if (output_used >= kBlock) {
        write_all(output, output_used);
        output_used = 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    bool canonical = false;
    if (argc == 3 && std::string_view(argv[1]) == "--check-formatting") {
        return check_formatting(std::atol(argv[2]));
    }
    if (argc == 3 && std::string_view(argv[1]) == "--no-two-decimals" &&
        std::string_view(argv[2]) == "--no-separator") {
        canonical = true;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: limit_stand_in [--no-two-decimals --no-separator]\n"
                             "       limit_stand_in --check-formatting COUNT\n");
        return 2;
    }
    // A line that a block cuts is carried to the front of the next read.
    std::size_t carried = 0;
    for (;;) {
        const ssize_t got = ::read(0, input + carried, kBlock - carried);
        if (got < 0) {
            std::perror("limit_stand_in: read");
            return 2;
        }
        const std::size_t filled = carried + static_cast<std::size_t>(got);
        if (got == 0) {
            if (filled > 0) {
                answer(std::string_view(input, filled), canonical);
            }
            break;
        }
        const char* start = input;
        const char* const end = input + filled;
        for (const char* nl; (nl = static_cast<const char*>(std::memchr(
                                  start, '\n', static_cast<std::size_t>(end - start)))) != nullptr;
             start = nl + 1) {
            answer(std::string_view(start, static_cast<std::size_t>(nl - start)), canonical);
        }
        carried = static_cast<std::size_t>(end - start);
        if (carried == kBlock) {
            std::fprintf(stderr, "limit_stand_in: a line longer than %zu bytes\n", kBlock);
            return 3;
        }
        std::memmove(input, start, carried);
    }
    write_all(output, output_used);
    return 0;
}
