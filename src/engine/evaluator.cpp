#include "evaluator.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "evaluator_messages.h"
#include "evaluator_tokens.h"
#include "machine_arithmetic.h"
#include "number_arithmetic.h"
#include "word_integer.h"

namespace norvique {

namespace {

using arithmetic::StepOutcome;
using arithmetic::Value;
using tokens::Token;
using tokens::TokenKind;

// One step of the compiled formula, in postfix order.
enum class Code : std::uint8_t {
    operand,
    add,
    subtract,
    multiply,
    divide,
    remainder,
    power,
    negate,
    open, // only on the operator stack
};

int precedence(Code code) {
    static constexpr int kPrecedence[] = {
        0,       // operand
        1, 1,    // add, subtract
        2, 2, 2, // multiply, divide, remainder
        4,       // power
        3,       // negate
        0,       // open
    };
    static_assert(sizeof kPrecedence / sizeof kPrecedence[0] == static_cast<int>(Code::open) + 1);
    return kPrecedence[static_cast<int>(code)];
}

Code binary_code(TokenKind kind) {
    switch (kind) {
    case TokenKind::plus:
        return Code::add;
    case TokenKind::minus:
        return Code::subtract;
    case TokenKind::times:
        return Code::multiply;
    case TokenKind::divide:
        return Code::divide;
    case TokenKind::remainder:
        return Code::remainder;
    default:
        return Code::power;
    }
}

constexpr std::uint64_t kShortRealDigitsLimit = std::uint64_t{1} << 53;

// The same test and result as the short-decimal reading of arithmetic::parse_real, on the
// digits the tokenizer has already read: at most 19 characters, no exponent, digits of at
// most 53 bits, so that one IEEE division by an exact power of ten rounds correctly.
// A plain field's reader takes no exponent and always reads the digits: only the length
// and the digits' size are left to look at.
template <tokens::Spelling spelling = tokens::Spelling::evaluator>
bool read_short_real(const Token& token, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                              1e14, 1e15, 1e16, 1e17, 1e18};
    const bool filled =
        spelling == tokens::Spelling::plain_field || (!token.exponent && token.digit_count != 0);
    if (!filled || token.end - token.begin > 19 || token.digits > kShortRealDigitsLimit) {
        return false;
    }
    out = static_cast<double>(token.digits) / kPowersOfTen[token.decimals];
    return true;
}

// Buffers kept between evaluations of a thread so that formulas allocate nothing; what a
// deeply nested one made them grow beyond a megabyte or two is given back afterwards.
// Only nesting makes them grow: a long sum needs two values and one operator at a time.
struct Scratch {
    std::vector<Code> operators;
    std::vector<Value> values;

    void clear() {
        constexpr std::size_t kKeptCapacity = std::size_t{1} << 16;
        operators.clear();
        values.clear();
        if (operators.capacity() > kKeptCapacity) {
            std::vector<Code>().swap(operators);
        }
        if (values.capacity() > kKeptCapacity) {
            std::vector<Value>().swap(values);
        }
    }
};

// The operator stack of the evaluator's texts: as deep as the text nests.
struct GrowingOperators {
    std::vector<Code>& codes;

    bool empty() const { return codes.empty(); }
    Code back() const { return codes.back(); }
    void pop_back() { codes.pop_back(); }
    bool push(Code code) {
        codes.push_back(code);
        return true;
    }
};

// The operator stack of a plain field: a fixed array, so that nothing is allocated or
// checked for room but the push. A field nested deeper than it holds is left to the
// general way, which computes the same value.
inline constexpr std::size_t kPlainOperators = 128;

struct FixedOperators {
    Code codes[kPlainOperators];
    Code* end = codes;

    FixedOperators() = default;
    FixedOperators(const FixedOperators&) = delete;
    FixedOperators& operator=(const FixedOperators&) = delete;

    bool empty() const { return end == codes; }
    Code back() const { return end[-1]; }
    void pop_back() { --end; }
    bool push(Code code) {
        if (end == codes + kPlainOperators) [[unlikely]] {
            return false;
        }
        *end++ = code;
        return true;
    }
};

// Moves operators from the stack to the sink while they bind tighter than `code` (or as
// tight, for the left-grouping ones).
template <class Operators, class Sink>
[[gnu::always_inline]] inline bool pop_tighter(Operators& operators, Sink& sink, Code code) {
    const int p = precedence(code);
    while (!operators.empty() && operators.back() != Code::open) {
        const int q = precedence(operators.back());
        if (q < p || (q == p && code == Code::power)) {
            break;
        }
        if (!sink.operation(operators.back())) {
            return false;
        }
        operators.pop_back();
    }
    return true;
}

// Takes the steps and does nothing with them: the compiling alone then checks the text.
struct CheckingSink {
    [[gnu::always_inline]] bool operand(const Token&) { return true; }
    [[gnu::always_inline]] bool operation(Code) { return true; }
    FormulaError failure() const { return messages::empty_formula(); } // never asked
};

// What compile gives when the text fails: the message, for the evaluator's texts; for a
// plain field, whose failures only send it to the general way, a bare failure, without
// building a message that nobody reads.
template <tokens::Spelling spelling, class Message>
[[gnu::always_inline]] inline std::optional<FormulaError> stop(Message&& message) {
    if constexpr (spelling == tokens::Spelling::plain_field) {
        return FormulaError{ErrorKind::syntax_error, {}};
    } else {
        return message();
    }
}

// sum := term (("+" | "-") term)*
// term := factor (("*" | "/" | "%") factor)*
// factor := ("+" | "-") factor | power
// power := operand ("**" factor)?
// operand := number | word | "(" sum ")"
// Read left to right with an operator stack into postfix order: nesting costs stack
// entries, never call depth. Signs bind tighter than * / % and looser than "**" on their
// right, so "-2**2" is -(2**2); "+" signs are dropped and "-" signs cancel in pairs.
// With the spelling of a plain field, a real that the tokenizer could not read (more than
// 19 characters or 2^53 in its digits) stops the compiling: its text, with a comma, is
// not one the general reading of reals takes.
// A sink that fails stops the compiling with its failure, and so does an operator stack
// that has no room left.
template <tokens::Spelling spelling, class Operators, class Sink>
[[gnu::always_inline]] inline std::optional<FormulaError>
compile(std::string_view text, Operators& operators, Sink& sink) {
    std::size_t pos = 0;
    std::size_t depth = 0;
    bool expect_operand = true;
    bool has_previous = false;
    // The token before, kept as the three fields the messages use: copying whole tokens
    // costs a stall at each one (see put_operand).
    TokenKind previous_kind = TokenKind::end;
    std::size_t previous_begin = 0;
    std::size_t previous_end = 0;
    const auto before = [&] { return Token{previous_kind, previous_begin, previous_end}; };
    for (;;) {
        const bool skip_line_breaks = depth > 0 || !has_previous;
        Token token;
        if constexpr (spelling == tokens::Spelling::plain_field) {
            token = tokens::read_token<spelling>(text, pos, skip_line_breaks);
        } else {
            token = tokens::next_token<spelling>(text, pos, skip_line_breaks);
        }
        switch (token.kind) {
        case TokenKind::integer:
        case TokenKind::real:
        case TokenKind::word:
            if (!expect_operand) {
                return stop<spelling>(
                    [&] { return messages::operator_missing(text, before(), token); });
            }
            if (!sink.operand(token)) {
                return sink.failure();
            }
            expect_operand = false;
            break;
        case TokenKind::open:
            if (!expect_operand) {
                return stop<spelling>(
                    [&] { return messages::operator_missing(text, before(), token); });
            }
            if (!operators.push(Code::open)) {
                return sink.failure();
            }
            ++depth;
            break;
        case TokenKind::close:
            if (depth == 0) {
                return stop<spelling>([&] { return messages::closing_without_opening(); });
            }
            if (expect_operand) {
                return stop<spelling>([&] {
                    return previous_kind == TokenKind::open
                               ? messages::empty_parentheses()
                               : messages::operand_missing(text, before());
                });
            }
            while (operators.back() != Code::open) {
                if (!sink.operation(operators.back())) {
                    return sink.failure();
                }
                operators.pop_back();
            }
            operators.pop_back();
            --depth;
            break;
        case TokenKind::plus:
        case TokenKind::minus:
            if (expect_operand) {
                if (token.kind == TokenKind::minus) {
                    if (!operators.empty() && operators.back() == Code::negate) {
                        operators.pop_back();
                    } else if (!operators.push(Code::negate)) {
                        return sink.failure();
                    }
                }
                break;
            }
            [[fallthrough]];
        case TokenKind::times:
        case TokenKind::divide:
        case TokenKind::remainder:
        case TokenKind::power: {
            if (expect_operand) {
                const Token previous = before();
                return stop<spelling>([&] {
                    return messages::operator_misplaced(text, token,
                                                        has_previous ? &previous : nullptr);
                });
            }
            const Code code = binary_code(token.kind);
            if (!pop_tighter(operators, sink, code)) {
                return sink.failure();
            }
            if (!operators.push(code)) {
                return sink.failure();
            }
            expect_operand = true;
            break;
        }
        case TokenKind::end:
            // A plain field that ends before its first token fails as one that ends where
            // an operand is expected: it needs no flag for it.
            if (spelling == tokens::Spelling::evaluator && !has_previous) {
                return stop<spelling>([&] { return messages::empty_formula(); });
            }
            if (expect_operand) {
                return stop<spelling>([&] { return messages::operand_missing(text, before()); });
            }
            if (depth > 0) {
                return stop<spelling>([&] { return messages::opening_without_closing(); });
            }
            while (!operators.empty()) {
                if (!sink.operation(operators.back())) {
                    return sink.failure();
                }
                operators.pop_back();
            }
            return std::nullopt;
        case TokenKind::line_break:
            return stop<spelling>(
                [&] { return messages::line_break_outside_parentheses(text, before()); });
        case TokenKind::bad_character:
            return stop<spelling>([&] { return messages::unknown_character(text, token); });
        case TokenKind::bad_number:
            return stop<spelling>([&] { return messages::leading_zero(text, token); });
        }
        previous_kind = token.kind;
        previous_begin = token.begin;
        previous_end = token.end;
        has_previous = true;
    }
}

StepOutcome apply_binary(Code code, Value& a, Value& b, WorkBudget& budget) {
    switch (code) {
    case Code::add:
        return arithmetic::add(a, b, budget);
    case Code::subtract:
        return arithmetic::subtract(a, b, budget);
    case Code::multiply:
        return arithmetic::multiply(a, b, budget);
    case Code::divide:
        return arithmetic::divide(a, b, budget);
    case Code::remainder:
        return arithmetic::remainder(a, b, budget);
    default:
        return arithmetic::power(a, b, budget);
    }
}

// A working value of a plain field, unboxed: a machine integer, a wide one (beyond a word,
// within 128 bits) or a real in place, a bigger integer in the side pool of its stack, at
// the same height. The wide one is kept as two words, so that a slot needs no more than
// their alignment.
struct PlainSlot {
    enum class Kind : std::uint8_t { word, big, real, wide };
    Kind kind;
    union {
        arithmetic::machine::Word word;
        double real;
        std::uint64_t halves[2];
    };

    arithmetic::WideInt wide() const {
        arithmetic::WideInt v;
        std::memcpy(&v, halves, sizeof v);
        return v;
    }
    // The integer as a word where it is one, else as a wide one.
    void set_integer(arithmetic::WideInt v) {
        if (arithmetic::wide_fits_word(v)) {
            kind = Kind::word;
            word = static_cast<arithmetic::machine::Word>(v);
        } else {
            kind = Kind::wide;
            std::memcpy(halves, &v, sizeof v);
        }
    }
};

// A word or a real put at `end`, which then steps past it.
inline void push_word_at(PlainSlot*& end, arithmetic::machine::Word word) {
    end->kind = PlainSlot::Kind::word;
    end->word = word;
    ++end;
}
inline void push_real_at(PlainSlot*& end, double real) {
    end->kind = PlainSlot::Kind::real;
    end->real = real;
    ++end;
}

// Each value on the stack but the last one waits for a binary operator on the operator
// stack: a field that the operator stack holds needs no more values than this.
inline constexpr std::size_t kPlainValues = kPlainOperators + 1;

// The big integers of a stack, at the heights of their values. A value leaves its place
// when it is taken, its limbs with it, so that a computed field leaves nothing behind;
// one that stops halfway gives back the limbs of the values it left (see release).
struct BigPool {
    mpz_class integers[kPlainValues];
};

// The value stack of a plain field: fixed slots, no variant and no destructor to run for
// the everyday values; a value becomes a working Value only for a general operation.
struct PlainValues {
    PlainSlot slots[kPlainValues];
    PlainSlot* end = slots;
    BigPool& bigs;

    explicit PlainValues(BigPool& pool) : bigs(pool) {}
    PlainValues(const PlainValues&) = delete;
    PlainValues& operator=(const PlainValues&) = delete;

    std::size_t height() const { return static_cast<std::size_t>(end - slots); }
    PlainSlot& top() { return end[-1]; }
    void pop() { --end; }
    void push_word(arithmetic::machine::Word word) { push_word_at(end, word); }
    void push_real(double real) { push_real_at(end, real); }
    void push(Value&& value) {
        put(height(), std::move(value));
        ++end;
    }
    // Frees the big integers of the values left on the stack.
    void release() {
        for (PlainSlot* slot = slots; slot != end; ++slot) {
            if (slot->kind == PlainSlot::Kind::big) {
                mpz_class().swap(bigs.integers[slot - slots]);
            }
        }
        end = slots;
    }
    // The value at height `i` as a working value; a big integer is moved out of the pool.
    Value take(std::size_t i) {
        switch (slots[i].kind) {
        case PlainSlot::Kind::word:
            return Value(std::in_place_index<0>, slots[i].word);
        case PlainSlot::Kind::big:
            return Value(std::in_place_index<1>, std::move(bigs.integers[i]));
        case PlainSlot::Kind::wide:
            return Value(std::in_place_index<1>, arithmetic::wide_integer(slots[i].wide()));
        default:
            return Value(std::in_place_index<2>, slots[i].real);
        }
    }
    void put(std::size_t i, Value&& value) {
        if (const auto* word = std::get_if<0>(&value)) {
            slots[i].kind = PlainSlot::Kind::word;
            slots[i].word = *word;
        } else if (auto* big = std::get_if<1>(&value)) {
            arithmetic::WideInt wide;
            if (arithmetic::integer_as_wide(*big, wide)) {
                slots[i].set_integer(wide);
            } else {
                slots[i].kind = PlainSlot::Kind::big;
                bigs.integers[i] = std::move(*big);
            }
        } else {
            slots[i].kind = PlainSlot::Kind::real;
            slots[i].real = *std::get_if<2>(&value);
        }
    }
};

arithmetic::machine::Word* word_of(Value& v) {
    return std::get_if<0>(&v);
}
const double* real_of(const Value& v) {
    return std::get_if<2>(&v);
}
void set_real(Value& v, double real) {
    v.emplace<2>(real);
}
arithmetic::machine::Word* word_of(PlainSlot& v) {
    return v.kind == PlainSlot::Kind::word ? &v.word : nullptr;
}
const double* real_of(const PlainSlot& v) {
    return v.kind == PlainSlot::Kind::real ? &v.real : nullptr;
}
// A working value holds no wide integer.
bool wide_as_real(const Value&, double&) {
    return false;
}
bool wide_as_real(const PlainSlot& v, double& out) {
    if (v.kind != PlainSlot::Kind::wide) {
        return false;
    }
    out = arithmetic::wide_to_real(v.wide());
    return true;
}
void set_real(PlainSlot& v, double real) {
    v.kind = PlainSlot::Kind::real;
    v.real = real;
}

// The everyday cases done in place, by the machine operations the general ones begin
// with: + - * of two integers of a word without overflow, / of two such integers whose
// quotient one IEEE division rounds, % of two such integers; + - * of two machine
// numbers of which one is a real, the integer (of a word, or wide) as its nearest double,
// and / by a non-zero.
// False when the general operation must decide.
template <class Operand>
[[gnu::always_inline]] inline bool apply_small(Code code, Operand& a, Operand& b) {
    namespace machine = arithmetic::machine;
    using machine::RingOp;
    machine::Word* const xw = word_of(a);
    machine::Word* const yw = word_of(b);
    if (xw != nullptr && yw != nullptr) {
        machine::Word& x = *xw;
        const machine::Word y = *yw;
        machine::Word r; // x stays as it is on overflow, for the general operation
        bool fits;
        switch (code) {
        case Code::add:
            fits = machine::word_ring<RingOp::add>(x, y, r);
            break;
        case Code::subtract:
            fits = machine::word_ring<RingOp::subtract>(x, y, r);
            break;
        case Code::multiply:
            fits = machine::word_ring<RingOp::multiply>(x, y, r);
            break;
        case Code::divide: {
            double q;
            if (y == 0 || !machine::word_quotient(x, y, q)) {
                return false;
            }
            set_real(a, q);
            return true;
        }
        case Code::remainder:
            if (y == 0) {
                return false;
            }
            x = machine::word_remainder(x, y);
            return true;
        default:
            return false;
        }
        if (!fits) {
            return false;
        }
        x = r;
        return true;
    }
    double x;
    double y;
    if (const double* const xr = real_of(a)) {
        x = *xr;
    } else if (xw != nullptr) {
        x = static_cast<double>(*xw); // to nearest, ties to even
    } else if (real_of(b) == nullptr || !wide_as_real(a, x)) {
        return false; // two integers, one of them wide, are not computed as reals
    }
    if (const double* const yr = real_of(b)) {
        y = *yr;
    } else if (yw != nullptr) {
        y = static_cast<double>(*yw);
    } else if (real_of(a) == nullptr || !wide_as_real(b, y)) {
        return false;
    }
    switch (code) {
    case Code::add:
        set_real(a, machine::real_ring<RingOp::add>(x, y));
        return true;
    case Code::subtract:
        set_real(a, machine::real_ring<RingOp::subtract>(x, y));
        return true;
    case Code::multiply:
        set_real(a, machine::real_ring<RingOp::multiply>(x, y));
        return true;
    case Code::divide:
        if (machine::divides_by_zero(y)) {
            return false;
        }
        set_real(a, machine::real_quotient(x, y));
        return true;
    default:
        return false;
    }
}

// A step that apply_small leaves, by the general operation on working values.
StepOutcome general_step(Code code, PlainValues& values, WorkBudget& budget) {
    if (code == Code::negate) {
        const std::size_t i = values.height() - 1;
        Value a = values.take(i);
        arithmetic::negate(a);
        values.put(i, std::move(a));
        return StepOutcome::ok;
    }
    const std::size_t i = values.height() - 2;
    Value a = values.take(i);
    Value b = values.take(i + 1);
    const StepOutcome s = apply_binary(code, a, b, budget);
    values.pop();
    if (s == StepOutcome::ok) {
        values.put(i, std::move(a));
    }
    return s;
}

// + - * and ^ of two integers of a word or wide, whose result is one too (or a product
// beyond), in place; false when the general operation must compute it. Its failures are the general
// operation's. A product beyond 128 bits is written in `big`, a's integer of the pool.
bool wide_step(Code code, PlainSlot& a, const PlainSlot& b, mpz_class& big, WorkBudget& budget,
               StepOutcome& s) {
    using Kind = PlainSlot::Kind;
    if ((a.kind != Kind::word && a.kind != Kind::wide) ||
        (b.kind != Kind::word && b.kind != Kind::wide)) {
        return false;
    }
    const arithmetic::WideInt x = a.kind == Kind::word ? a.word : a.wide();
    const arithmetic::WideInt y = b.kind == Kind::word ? b.word : b.wide();
    arithmetic::WideInt r;
    using arithmetic::machine::RingOp;
    bool done;
    switch (code) {
    case Code::add:
        done = arithmetic::wide_ring(RingOp::add, x, y, r, budget, s);
        break;
    case Code::subtract:
        done = arithmetic::wide_ring(RingOp::subtract, x, y, r, budget, s);
        break;
    case Code::multiply:
        done = arithmetic::wide_ring(RingOp::multiply, x, y, r, budget, s);
        if (!done) {
            // Beyond 128 bits: into the pool's big integer at a's height, from the limbs.
            s = arithmetic::wide_product(x, y, big, budget);
            if (s == StepOutcome::ok) {
                a.kind = Kind::big;
            }
            return true;
        }
        break;
    case Code::power:
        done = b.kind == Kind::word && arithmetic::wide_power(x, b.word, r, budget, s);
        break;
    default:
        return false;
    }
    if (done && s == StepOutcome::ok) {
        a.set_integer(r);
    }
    return done;
}

// One operation of a plain field on the values it stands on, computed in place. A sign
// changes a word or a wide integer in place as arithmetic::negate does; the opposite of
// the one word that has none is wide.
// `end`, the place past the stack's top, is kept apart from the stack: the slow steps take
// the stack's address, and an end inside it would then live in memory at every step. The stack's
// own top is brought up to date only for the general operation, which moves it.
[[gnu::always_inline]] inline StepOutcome computed_step(Code code, PlainSlot*& end,
                                                        PlainValues& values, WorkBudget& budget) {
    if (code == Code::negate) {
        PlainSlot& a = end[-1];
        if (a.kind == PlainSlot::Kind::real) {
            a.real = -a.real;
            return StepOutcome::ok;
        }
        if (a.kind == PlainSlot::Kind::word) {
            if (a.word != arithmetic::machine::kWordMin) [[likely]] {
                a.word = -a.word;
            } else {
                a.set_integer(-arithmetic::WideInt{a.word});
            }
            return StepOutcome::ok;
        }
        if (a.kind == PlainSlot::Kind::wide) {
            a.set_integer(-a.wide());
            return StepOutcome::ok;
        }
    } else {
        if (apply_small(code, end[-2], end[-1])) {
            --end;
            return StepOutcome::ok;
        }
        StepOutcome s = StepOutcome::ok;
        if (wide_step(code, end[-2], end[-1], values.bigs.integers[end - values.slots - 2], budget,
                      s)) {
            --end;
            return s;
        }
    }
    values.end = end;
    const StepOutcome s = general_step(code, values, budget);
    end = values.end;
    return s;
}

[[gnu::always_inline]] inline StepOutcome computed_step(Code code, PlainValues& values,
                                                        WorkBudget& budget) {
    return computed_step(code, values.end, values, budget);
}

// With the spelling of a plain field, each step is computed as soon as the compiling
// puts it, in the order run() would compute it: a field that compiles and computes so to
// the end has the value that compiling first and running then would give. Any failure,
// of the text or of a computation, only stops it (the general way then tells which). A
// real that the tokenizer could not read (more than 19 characters or 2^53 in its digits)
// is such a failure: with a comma, its text is not one the general reading of reals
// takes.
struct ComputingSink {
    std::string_view text;
    PlainValues& values;
    WorkBudget& budget;
    const PlainNames* names = nullptr;
    StepOutcome status = StepOutcome::ok;
    PlainFieldCounts counts{};
    // The place past the stack's top, apart from the stack (see computed_step);
    // values.end is stale until the reading ends.
    PlainSlot* end = values.end;

    void push_word(arithmetic::machine::Word word) { push_word_at(end, word); }
    void push_real(double real) { push_real_at(end, real); }
    // Puts the top back on the stack once the reading ends.
    void finish() { values.end = end; }

    [[gnu::always_inline]] bool operand(const Token& token) {
        if (token.percent) [[unlikely]] {
            ++counts.percentages;
            return percentage(token);
        }
        // Reals first: they are the everyday operand of a field.
        if (token.kind == TokenKind::real) {
            double real = 0;
            if (!read_short_real<tokens::Spelling::plain_field>(token, real)) {
                return false;
            }
            push_real(real);
            return true;
        }
        if (token.kind == TokenKind::word) {
            return word(token);
        }
        // As RunningSink reads it.
        if (token.digit_count != 0 && token.digit_count <= 18) {
            push_word(static_cast<arithmetic::machine::Word>(token.digits));
            return true;
        }
        status =
            long_integer(text, token, values, static_cast<std::size_t>(end - values.slots), budget);
        if (status != StepOutcome::ok) {
            return false;
        }
        ++end;
        return true;
    }
    // Reads an integer of more than 18 digits into the slot at `height`, the stack's top
    // kept apart: the stack's address is taken here.
    static StepOutcome long_integer(std::string_view text, const Token& token, PlainValues& values,
                                    std::size_t height, WorkBudget& budget) {
        const std::string_view digits = text.substr(token.begin, token.end - token.begin);
        // The tokenizer of a field takes no leading zero: up to 38 digits are wide.
        if (token.digit_count >= 19 && token.digit_count <= 38 &&
            token.digit_count == digits.size()) {
            arithmetic::WideInt wide = 0;
            const StepOutcome s =
                arithmetic::parse_wide_integer(digits, token.digits, wide, budget);
            if (s == StepOutcome::ok) {
                values.slots[height].set_integer(wide);
            }
            return s;
        }
        Value value;
        const StepOutcome s = arithmetic::parse_integer(digits, value, budget);
        if (s == StepOutcome::ok) {
            values.put(height, std::move(value));
        }
        return s;
    }
    [[gnu::always_inline]] bool word(const Token& token) {
        if (names == nullptr) {
            return false;
        }
        const std::string_view word = text.substr(token.begin, token.end - token.begin);
        const std::optional<PlainOperand> value =
            token.call ? names->call(word, token.digit_count) : names->word(word);
        if (!value) {
            return false;
        }
        ++counts.words;
        const std::size_t length = word.size();
        counts.word_runs += length * (length + 1) / 2;
        if (value->is_integer) {
            push_word(value->integer);
        } else {
            push_real(value->real);
        }
        return true;
    }
    // The rewrite of percentages puts the canonical text of the number's nearest double
    // divided by 100 in its place, which the evaluator reads back as that same double. Only
    // a text of digits and a point is taken here: the one of an exponent ("1e-05") holds a
    // letter, which a variable's name could match. Between 1e-3 and 1e15 the canonical text
    // has no exponent.
    [[gnu::always_inline]] bool percentage(const Token& token) {
        double number = 0;
        if (token.kind == TokenKind::integer) {
            if (token.digit_count == 0 || token.digit_count > 19) { // 10^19 - 1 < 2^64
                return false;
            }
            number = static_cast<double>(token.digits); // to nearest, as from_chars reads
        } else if (!read_short_real(token, number)) {
            return false;
        }
        const double value = number / 100.0;
        if (value != 0 && !(value >= 1e-3 && value < 1e15)) {
            return false;
        }
        push_real(value);
        return true;
    }
    [[gnu::always_inline]] bool operation(Code code) {
        status = computed_step(code, end, values, budget);
        return status == StepOutcome::ok;
    }
    // Only whether it stopped is looked at: the general way tells why.
    FormulaError failure() const { return FormulaError{ErrorKind::syntax_error, {}}; }
};

// Keeps the steps of a plain field in order, each operand read as ComputingSink reads it,
// the open ones left open.
struct RecordingSink {
    std::string_view text;
    std::span<const std::size_t> open_at;
    ComputingSink& reader;
    PlainProgram& program;

    bool operand(const Token& token) {
        PlainProgram::Step step;
        for (std::size_t i = 0; i < open_at.size(); ++i) {
            if (open_at[i] == token.begin) {
                if (token.kind != TokenKind::integer || token.percent) {
                    return false;
                }
                step.open = static_cast<std::uint32_t>(i + 1);
                program.steps.push_back(step);
                return true;
            }
        }
        // A long integer would be read with the budget: only the field's reading pays it.
        if (token.kind == TokenKind::integer && !token.percent &&
            (token.digit_count == 0 || token.digit_count > 18)) {
            return false;
        }
        if (!reader.operand(token)) {
            return false;
        }
        const PlainSlot& value = reader.end[-1];
        if (value.kind == PlainSlot::Kind::word) {
            step.operand.integer = value.word;
        } else if (value.kind == PlainSlot::Kind::real) {
            step.operand.is_integer = false;
            step.operand.real = value.real;
        } else {
            return false;
        }
        --reader.end;
        program.steps.push_back(step);
        return true;
    }
    bool operation(Code code) {
        PlainProgram::Step step;
        step.code = static_cast<std::uint8_t>(code);
        program.steps.push_back(step);
        return true;
    }
    FormulaError failure() const { return FormulaError{ErrorKind::syntax_error, {}}; }
};

// Computes each step as the compiling puts it, in postfix order: operands before their
// operator, the left one first, so the first failure met is the one a left-to-right
// reading meets. Run on a text the compiling has already checked whole, so that a fault
// of the text is always told before a failure of a computation; no program is kept, and
// a long sum needs no more memory than a short one.
struct RunningSink {
    std::string_view text;
    std::vector<Value>& values;
    WorkBudget& budget;
    std::optional<FormulaError> error = std::nullopt;

    [[gnu::always_inline]] bool operand(const Token& token) {
        switch (token.kind) {
        case TokenKind::integer: {
            // 18 digits keep below 10^18 < 2^63, as arithmetic::parse_integer's small path.
            if (token.digit_count != 0 && token.digit_count <= 18) {
                values.emplace_back(std::in_place_index<0>,
                                    static_cast<arithmetic::machine::Word>(token.digits));
                return true;
            }
            values.emplace_back();
            const StepOutcome s = arithmetic::parse_integer(
                text.substr(token.begin, token.end - token.begin), values.back(), budget);
            if (s != StepOutcome::ok) {
                error = messages::computation_failure(s);
                return false;
            }
            return true;
        }
        case TokenKind::real: {
            double real = 0;
            if (!read_short_real(token, real)) {
                const std::string_view number = text.substr(token.begin, token.end - token.begin);
                if (!arithmetic::parse_real(number, real)) {
                    error = messages::malformed_number(number);
                    return false;
                }
            }
            values.emplace_back(std::in_place_index<2>, real);
            return true;
        }
        default:
            error = messages::unknown_name(text, token.begin, token.end - token.begin);
            return false;
        }
    }
    [[gnu::always_inline]] bool operation(Code code) {
        if (code == Code::negate) {
            arithmetic::negate(values.back());
            return true;
        }
        Value& b = values.back();
        Value& a = values[values.size() - 2];
        if (apply_small(code, a, b)) {
            values.pop_back();
            return true;
        }
        const StepOutcome s = apply_binary(code, a, b, budget);
        values.pop_back();
        if (s != StepOutcome::ok) {
            error = messages::computation_failure(s);
            return false;
        }
        return true;
    }
    FormulaError failure() const { return *error; }
};

} // namespace

Expected<Number, FormulaError> evaluate_arithmetic(std::string_view text) {
    WorkBudget budget;
    return evaluate_arithmetic(text, budget);
}

// compile is inlined here whatever its size: the compiler's own choice changes with small
// edits and costs a few percent when it keeps it apart.
Expected<Number, FormulaError> evaluate_arithmetic(std::string_view text, WorkBudget& budget) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return messages::text_too_long();
    }
    if (text.size() > budget.evaluated_bytes) {
        return messages::too_much_to_evaluate();
    }
    budget.evaluated_bytes -= text.size();
    thread_local Scratch scratch;
    scratch.clear();
    CheckingSink check;
    GrowingOperators operators{scratch.operators};
    if (std::optional<FormulaError> error =
            compile<tokens::Spelling::evaluator>(text, operators, check)) {
        scratch.clear();
        return std::move(*error);
    }
    scratch.clear();
    RunningSink sink{text, scratch.values, budget};
    if (std::optional<FormulaError> error =
            compile<tokens::Spelling::evaluator>(text, operators, sink)) {
        scratch.clear();
        return std::move(*error);
    }
    Expected<Number, FormulaError> result = arithmetic::to_number(std::move(scratch.values.back()));
    scratch.clear();
    return result;
}

std::optional<Number> evaluate_plain_field(std::string_view field_text, WorkBudget& budget,
                                           bool* ran_out, const PlainNames* names,
                                           PlainFieldCounts* counts) {
    arithmetic::Value value;
    if (!evaluate_plain_field_value(field_text, budget, ran_out, names, counts, value)) {
        return std::nullopt;
    }
    return arithmetic::to_number(std::move(value));
}

bool evaluate_plain_field_value(std::string_view field_text, WorkBudget& budget, bool* ran_out,
                                const PlainNames* names, PlainFieldCounts* counts,
                                arithmetic::Value& value,
                                std::optional<arithmetic::WideInt>* wide) {
    // The evaluator's text of the field would be as long again at most ("^" as "**"), or
    // twelve times as long with percentages (two bytes such as "7%" may become the 24 of a
    // double's canonical text).
    // The everyday field is far below both bounds: only a long one is looked at for "%".
    const auto fits = [&](std::size_t growth) {
        return field_text.size() <= std::numeric_limits<std::uint32_t>::max() / growth &&
               growth * field_text.size() <= budget.evaluated_bytes;
    };
    if (!fits(12) && (field_text.find('%') != std::string_view::npos || !fits(2))) {
        return false;
    }
    // A call's value may be read as a field of its own while the field that holds the
    // call is being read: each depth has its stacks, and its pool of big integers.
    constexpr int kPlainDepths = 2;
    thread_local BigPool pools[kPlainDepths];
    thread_local int depth = 0;
    if (depth == kPlainDepths) {
        return false;
    }
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(++d) {}
        ~Deeper() { --depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    } deeper(depth);
    PlainValues values(pools[depth - 1]);
    FixedOperators operators;
    ComputingSink sink{field_text, values, budget, names};
    const bool stopped =
        compile<tokens::Spelling::plain_field>(field_text, operators, sink).has_value();
    sink.finish();
    if (stopped) {
        values.release();
        if (ran_out != nullptr) {
            *ran_out = sink.status == StepOutcome::budget_exhausted;
        }
        return false;
    }
    if (counts != nullptr) {
        *counts = sink.counts;
    }
    // A machine integer or a real is put in place where no big integer is to be let go;
    // a wide integer leaves as it is where the caller takes it so, else as a big one, as a
    // big integer does.
    const PlainSlot& result = values.slots[0];
    if (wide != nullptr && result.kind == PlainSlot::Kind::wide) {
        *wide = result.wide();
        return true;
    }
    if (value.index() != 1) {
        if (result.kind == PlainSlot::Kind::word) {
            value.emplace<0>(result.word);
            return true;
        }
        if (result.kind == PlainSlot::Kind::real) {
            value.emplace<2>(result.real);
            return true;
        }
    }
    value = values.take(0);
    return true;
}

std::optional<PlainProgram> compile_plain_program(std::string_view field_text,
                                                  std::span<const std::size_t> open_at,
                                                  const PlainNames* names) {
    static_assert(static_cast<int>(Code::operand) == 0);
    // The reader holds one number at a time, never a big integer.
    thread_local BigPool unused_pool;
    PlainValues values(unused_pool);
    WorkBudget unused;
    ComputingSink reader{field_text, values, unused, names};
    PlainProgram program;
    RecordingSink sink{field_text, open_at, reader, program};
    FixedOperators operators;
    if (compile<tokens::Spelling::plain_field>(field_text, operators, sink)) {
        return std::nullopt;
    }
    program.counts = reader.counts;
    program.percent = field_text.find('%') != std::string_view::npos;
    return program;
}

namespace {

std::optional<PlainOperand> real_call_operand(double real) {
    if (!std::isfinite(real) || std::signbit(real)) {
        return std::nullopt;
    }
    PlainOperand operand;
    operand.is_integer = false;
    operand.real = real;
    return operand;
}

} // namespace

std::optional<PlainOperand> call_operand(const Number& value) {
    PlainOperand operand;
    if (value.is_integer()) {
        const mpz_class& z = value.as_integer();
        // A long is only 32 bits on 64-bit Windows: the word is what decides.
        if (sgn(z) < 0 || !arithmetic::machine::fits_word(z.get_mpz_t())) {
            return std::nullopt;
        }
        operand.integer = arithmetic::machine::get_word(z.get_mpz_t());
        return operand;
    }
    return real_call_operand(value.as_real());
}

std::optional<PlainOperand> run_plain_program(const PlainProgram& program,
                                              std::span<const PlainOperand> open,
                                              std::size_t field_size, WorkBudget& budget) {
    // As evaluate_plain_field bounds the evaluator's text of the field.
    const auto fits = [&](std::size_t growth) {
        return field_size <= std::numeric_limits<std::uint32_t>::max() / growth &&
               growth * field_size <= budget.evaluated_bytes;
    };
    if (!fits(12) && (program.percent || !fits(2))) {
        return std::nullopt;
    }
    // The program was compiled with the operator stack of a plain field: its values fit.
    thread_local BigPool pool;
    PlainValues values(pool);
    for (const PlainProgram::Step& step : program.steps) {
        if (step.code != 0) {
            if (computed_step(static_cast<Code>(step.code), values, budget) != StepOutcome::ok) {
                values.release();
                return std::nullopt;
            }
            continue;
        }
        const PlainOperand& operand = step.open == 0 ? step.operand : open[step.open - 1];
        if (operand.is_integer) {
            values.push_word(operand.integer);
        } else {
            values.push_real(operand.real);
        }
    }
    // A machine integer is its own operand: making it a Number would cost a big integer.
    const PlainSlot& top = values.top();
    if (top.kind == PlainSlot::Kind::word) {
        if (top.word < 0) {
            return std::nullopt;
        }
        PlainOperand result;
        result.integer = top.word;
        return result;
    }
    // So is a real, which a Number would hold as it is.
    if (top.kind == PlainSlot::Kind::real) {
        return real_call_operand(top.real);
    }
    return call_operand(arithmetic::to_number(values.take(0)));
}

std::optional<PlainOperand> plain_number(std::string_view text) {
    std::size_t pos = 0;
    const Token token = tokens::next_token<tokens::Spelling::plain_field>(text, pos, true);
    PlainOperand operand;
    if (token.begin != 0 || token.end != text.size() || token.percent || token.exponent) {
        return std::nullopt;
    }
    if (token.kind == TokenKind::integer && token.digit_count != 0 && token.digit_count <= 18) {
        operand.integer = static_cast<std::int64_t>(token.digits);
        return operand;
    }
    if (token.kind == TokenKind::real && read_short_real(token, operand.real)) {
        operand.is_integer = false;
        return operand;
    }
    return std::nullopt;
}

Expected<double, FormulaError> to_real(const Number& number) {
    if (number.is_real()) {
        return number.as_real();
    }
    double out = 0;
    const StepOutcome s = arithmetic::integer_to_real(number.as_integer(), out);
    if (s != StepOutcome::ok) {
        return messages::computation_failure(s);
    }
    return out;
}

} // namespace norvique
