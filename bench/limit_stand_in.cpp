// The limit stand-in: the least a program can do to answer the batch of
// bench/make_batch.py line by line, as a floor for what norvique-eval's batch costs.
//
//     limit_stand_in [--no-two-decimals --no-separator] < formulas.txt
//
// It reads its input in big blocks, parses each line by recursive descent (numbers with
// std::from_chars), computes on __int128 with a GMP fallback for the integers that
// outgrow it and on doubles for the reals, writes with std::to_chars into a big output
// buffer, and prints each result as norvique-eval's label shows it: with the default
// display (two decimals, grouped digits) or, with both options off, in canonical text.
//
// It knows only the batch's grammar: numbers with a decimal comma, + - * / ^ \, signs and
// parentheses. Anything else ends it with status 3, naming the line: it is a yardstick,
// not a calculator. bench/compare_limit.sh checks that its output bytes are
// norvique-eval's.

#include <gmp.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

__extension__ using Int = __int128;
__extension__ using UInt = unsigned __int128;

[[noreturn]] void outside_grammar(std::string_view line) {
    std::fprintf(stderr, "limit_stand_in: outside the batch's grammar: %.*s\n",
                 static_cast<int>(line.size()), line.data());
    std::exit(3);
}

// An exact integer (on __int128 while it fits, else in `big`) or a double.
struct Value {
    enum Kind : std::uint8_t { small, big, real } kind = small;
    Int i = 0;
    double d = 0;
    mpz_t z;
};

// The GMP integers of one line live here, so that a line allocates nothing once they
// have grown.
struct BigPool {
    static constexpr int kSize = 64;
    mpz_t z[kSize];
    int used = 0;
    BigPool() {
        for (auto& one : z) {
            mpz_init2(one, 256);
        }
    }
    mpz_ptr take() {
        if (used == kSize) {
            std::fprintf(stderr, "limit_stand_in: too many big integers in one line\n");
            std::exit(3);
        }
        return z[used++];
    }
};

BigPool pool;

void set_int128(mpz_ptr z, Int v) {
    const bool negative = v < 0;
    UInt m = negative ? UInt(0) - UInt(v) : UInt(v);
    const auto high = static_cast<std::uint64_t>(m >> 64);
    const auto low = static_cast<std::uint64_t>(m);
    mpz_set_ui(z, high);
    mpz_mul_2exp(z, z, 64);
    mpz_add_ui(z, z, low);
    if (negative) {
        mpz_neg(z, z);
    }
}

// The big integer of `v`, made from its __int128 when it has none.
mpz_ptr big_of(Value& v) {
    if (v.kind == Value::big) {
        return v.z;
    }
    mpz_ptr z = pool.take();
    set_int128(z, v.i);
    return z;
}

// Back to __int128 when the big integer fits: the result is then the same value.
void settle(Value& v, mpz_ptr z) {
    if (mpz_sizeinbase(z, 2) <= 126) {
        UInt m = 0;
        std::size_t count = 0;
        std::uint64_t limbs[2] = {0, 0};
        mpz_export(limbs, &count, -1, sizeof limbs[0], 0, 0, z);
        m = (UInt(limbs[1]) << 64) | limbs[0];
        v.kind = Value::small;
        v.i = mpz_sgn(z) < 0 ? -Int(m) : Int(m);
        return;
    }
    v.kind = Value::big;
    *v.z = *z;
}

// The nearest double, ties to even (a decimal text read by from_chars rounds so).
double to_double(const Value& v) {
    if (v.kind == Value::real) {
        return v.d;
    }
    if (v.kind == Value::small) {
        return static_cast<double>(v.i);
    }
    char text[1024];
    mpz_get_str(text, 10, v.z);
    double d = 0;
    std::from_chars(text, text + std::strlen(text), d);
    return d;
}

class Parser {
public:
    explicit Parser(std::string_view line) : line_(line), p_(line.data()), end_(p_ + line.size()) {}

    Value parse() {
        Value v = sum();
        if (p_ != end_) {
            outside_grammar(line_);
        }
        return v;
    }

private:
    char peek() const { return p_ != end_ ? *p_ : '\0'; }

    Value sum() {
        Value left = term();
        for (;;) {
            const char c = peek();
            if (c != '+' && c != '-') {
                return left;
            }
            ++p_;
            Value right = term();
            ring(left, right, c);
        }
    }

    Value term() {
        Value left = sign();
        for (;;) {
            const char c = peek();
            if (c != '*' && c != '/' && c != '\\') {
                return left;
            }
            ++p_;
            Value right = sign();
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
    Value sign() {
        if (peek() == '-') {
            ++p_;
            Value v = sign();
            negate(v);
            return v;
        }
        if (peek() == '+') {
            ++p_;
            return sign();
        }
        Value base = operand();
        if (peek() == '^') {
            ++p_;
            Value exponent = sign();
            power(base, exponent);
        }
        return base;
    }

    Value operand() {
        if (peek() == '(') {
            ++p_;
            Value v = sum();
            if (peek() != ')') {
                outside_grammar(line_);
            }
            ++p_;
            return v;
        }
        const char* const start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
        }
        const char* const whole_end = p_;
        if (start == whole_end) {
            outside_grammar(line_);
        }
        Value v;
        if (p_ != end_ && *p_ == ',') {
            ++p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
                ++p_;
            }
            // from_chars reads a point.
            char text[64];
            const auto length = static_cast<std::size_t>(p_ - start);
            if (length >= sizeof text) {
                outside_grammar(line_);
            }
            std::memcpy(text, start, length);
            text[whole_end - start] = '.';
            v.kind = Value::real;
            std::from_chars(text, text + length, v.d);
            return v;
        }
        const auto digits = static_cast<std::size_t>(whole_end - start);
        if (digits <= 19) {
            std::uint64_t n = 0;
            std::from_chars(start, whole_end, n);
            v.i = n;
        } else if (digits <= 38) {
            std::uint64_t high = 0;
            std::uint64_t low = 0;
            std::from_chars(start, whole_end - 19, high);
            std::from_chars(whole_end - 19, whole_end, low);
            v.i = Int(high) * Int(10'000'000'000'000'000'000ULL) + Int(low);
        } else {
            char text[1024];
            if (digits >= sizeof text) {
                outside_grammar(line_);
            }
            std::memcpy(text, start, digits);
            text[digits] = '\0';
            v.kind = Value::big;
            mpz_ptr z = pool.take();
            mpz_set_str(z, text, 10);
            *v.z = *z;
        }
        return v;
    }

    static void negate(Value& v) {
        if (v.kind == Value::real) {
            v.d = -v.d;
        } else if (Int r; v.kind == Value::small && !__builtin_sub_overflow(Int(0), v.i, &r)) {
            v.i = r;
        } else {
            mpz_ptr z = pool.take();
            mpz_neg(z, big_of(v));
            settle(v, z);
        }
    }

    void ring(Value& a, Value& b, char op) {
        if (a.kind == Value::real || b.kind == Value::real) {
            const double x = to_double(a);
            const double y = to_double(b);
            a.kind = Value::real;
            a.d = op == '+' ? x + y : op == '-' ? x - y : x * y;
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
        }
        mpz_ptr z = pool.take();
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
    void divide(Value& a, Value& b) {
        constexpr Int exact = Int(1) << 53;
        if (a.kind != Value::real && b.kind != Value::real &&
            (a.kind == Value::big || b.kind == Value::big || a.i > exact || a.i < -exact ||
             b.i > exact || b.i < -exact)) {
            outside_grammar(line_);
        }
        const double x = to_double(a);
        const double y = to_double(b);
        if (y == 0) {
            outside_grammar(line_);
        }
        a.kind = Value::real;
        a.d = x / y;
    }

    // The floored remainder of two integers.
    void remainder(Value& a, Value& b) {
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
    void power(Value& base, Value& exponent) {
        if (base.kind != Value::small || exponent.kind != Value::small || exponent.i < 0 ||
            exponent.i > 100'000) {
            outside_grammar(line_);
        }
        auto e = static_cast<unsigned long>(exponent.i);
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
        mpz_ptr z = pool.take();
        mpz_pow_ui(z, big_of(base), e);
        settle(base, z);
    }

    std::string_view line_;
    const char* p_;
    const char* const end_;
};

// --- output ------------------------------------------------------------------------

char* put_int128(char* out, Int v) {
    UInt m = v < 0 ? UInt(0) - UInt(v) : UInt(v);
    if (v < 0) {
        *out++ = '-';
    }
    constexpr std::uint64_t chunk = 10'000'000'000'000'000'000ULL;
    if (m < chunk) {
        return std::to_chars(out, out + 24, static_cast<std::uint64_t>(m)).ptr;
    }
    // Up to 39 digits: a head of at most 20, then 19 with their leading zeros.
    const auto low = static_cast<std::uint64_t>(m % chunk);
    const UInt head = m / chunk;
    if (head < chunk) {
        out = std::to_chars(out, out + 24, static_cast<std::uint64_t>(head)).ptr;
    } else {
        out = std::to_chars(out, out + 24, static_cast<std::uint64_t>(head / chunk)).ptr;
        char* const mid =
            std::to_chars(out, out + 24, static_cast<std::uint64_t>(head % chunk)).ptr;
        const auto width = static_cast<std::size_t>(mid - out);
        std::memmove(out + 19 - width, out, width);
        std::memset(out, '0', 19 - width);
        out += 19;
    }
    char digits[24];
    char* const stop = std::to_chars(digits, digits + sizeof digits, low).ptr;
    const auto width = static_cast<std::size_t>(stop - digits);
    std::memset(out, '0', 19 - width);
    std::memcpy(out + 19 - width, digits, width);
    return out + 19;
}

// The digits of `begin..end` (an optional "-" then digits), grouped by threes.
char* put_grouped(char* out, const char* begin, const char* end) {
    if (*begin == '-') {
        *out++ = *begin++;
    }
    const auto count = end - begin;
    for (auto i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            *out++ = ' ';
        }
        *out++ = begin[i];
    }
    return out;
}

// The canonical text of a double: its shortest round-trip digits, fixed for decimal
// exponents -4 to 15 (grouped by threes when asked), else d.ddde±XX.
char* put_real(char* out, double d, bool grouped) {
    if (std::isnan(d)) {
        return std::strcpy(out, "nan") + 3;
    }
    if (std::isinf(d)) {
        return d < 0 ? std::strcpy(out, "-inf") + 4 : std::strcpy(out, "inf") + 3;
    }
    if (d == 0) {
        return std::signbit(d) ? std::strcpy(out, "-0.0") + 4 : std::strcpy(out, "0.0") + 3;
    }
    if (d < 0) {
        *out++ = '-';
        d = -d;
    }
    char text[32];
    char* const text_end =
        std::to_chars(text, text + sizeof text, d, std::chars_format::scientific).ptr;
    char digits[24];
    std::size_t count = 0;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), text_end, exponent);
    if (exponent < -4 || exponent > 15) {
        const auto length = static_cast<std::size_t>(text_end - text);
        std::memcpy(out, text, length);
        return out + length;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i) {
            *out++ = '0';
        }
        std::memcpy(out, digits, count);
        return out + count;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    char whole_digits[24];
    for (std::size_t i = 0; i < whole; ++i) {
        whole_digits[i] = i < count ? digits[i] : '0';
    }
    if (grouped) {
        out = put_grouped(out, whole_digits, whole_digits + whole);
    } else {
        std::memcpy(out, whole_digits, whole);
        out += whole;
    }
    *out++ = '.';
    if (count <= whole) {
        *out++ = '0';
        return out;
    }
    std::memcpy(out, digits + whole, count - whole);
    return out + (count - whole);
}

// Both options off: the value's canonical text.
char* put_canonical(char* out, const Value& v) {
    if (v.kind == Value::small) {
        return put_int128(out, v.i);
    }
    if (v.kind == Value::big) {
        mpz_get_str(out, 10, v.z);
        return out + std::strlen(out);
    }
    return put_real(out, v.d, false);
}

// Both options on: the value rounded to two decimals, the double that text reads back
// as, in canonical text with grouped whole digits. An integer that is exact as a double
// is its digits grouped and ".0".
char* put_displayed(char* out, const Value& v) {
    constexpr Int exact = Int(1) << 53;
    if (v.kind == Value::small && v.i >= -exact && v.i <= exact) {
        char digits[48];
        char* const stop = put_int128(digits, v.i);
        out = put_grouped(out, digits, stop);
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    const double d = to_double(v);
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
    pool.used = 0;
    Parser parser(line);
    const Value v = parser.parse();
    char* out = output + output_used;
    std::memcpy(out, kPrefix.data(), kPrefix.size());
    out += kPrefix.size();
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
    if (argc == 3 && std::string_view(argv[1]) == "--no-two-decimals" &&
        std::string_view(argv[2]) == "--no-separator") {
        canonical = true;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: limit_stand_in [--no-two-decimals --no-separator]\n");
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
