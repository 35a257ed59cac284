#include "plain_arithmetic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "evaluator.h"
#include "evaluator_tokens.h"
#include "rewriting_variables.h"
#include "text_edits.h"

namespace norvique {

bool is_plain_arithmetic_byte(char c) {
    // The bytes that the field's reader takes (the others are bad characters there).
    using tokens::detail::CharClass;
    const CharClass k = tokens::detail::kPlainFieldClasses[static_cast<unsigned char>(c)];
    return k != CharClass::other && k != CharClass::word_start;
}

namespace {

// Whether the general way's rewrites of a field that held these words and percentages
// can never run out of the budget they start with: the text they make holds at most the
// field twice over ("^" as "**") and 24 bytes for each word or percentage (a canonical
// value text); each name found in it (at most every run of each word) is looked for over
// that text, with the longest name's reach on both sides of each value put in, and is
// paid as that text at each replacement.
bool substitutions_fit(std::size_t field_size, const PlainFieldCounts& counts,
                       const VariableIndex& variables, const WorkBudget& budget) {
    if (counts.words == 0) {
        return true;
    }
    const std::uint64_t text =
        2 * std::uint64_t{field_size} + 24 * (counts.words + counts.percentages);
    const std::uint64_t names_found = 1 + std::max<std::uint64_t>(counts.word_runs, 16);
    const std::uint64_t reach = 24 + 2 * std::uint64_t{variables.longest_name()};
    return text <= budget.evaluated_bytes && names_found * text <= budget.substituted_bytes &&
           names_found * (text + counts.words * reach) <= budget.scanned_bytes;
}

// A part of the budget: the plain way reads a field and the calls in it apart, and asks
// each to fit in its part, so that all of them together fit in the whole.
WorkBudget part_of(const WorkBudget& budget, std::uint64_t parts) {
    WorkBudget part = budget;
    part.integer_bits /= parts;
    part.substituted_bytes /= parts;
    part.calls /= parts;
    part.evaluated_bytes /= parts;
    part.scanned_bytes /= parts;
    return part;
}

constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        bytes[c] = tokens::detail::is_ascii_word_start(b) || tokens::detail::is_digit(b);
    }
    return bytes;
}();

bool is_word_byte(char c) {
    return kWordBytes[static_cast<unsigned char>(c)];
}

// Whether an argument's text, as read_argument makes it, may hold the byte: it holds
// digits, points, operators, parentheses, blanks and values' texts, never a letter but
// an exponent's.
bool may_be_in_argument(unsigned char b) {
    const char c = static_cast<char>(b);
    return !tokens::detail::is_ascii_word_start(c) || c == 'e' || c == 'E';
}

// A text of at most kCapacity bytes, built in place: what the plain way makes for a call
// is short, and each append costs a copy. Past its capacity it keeps what it had and
// says so: the general way then takes the field.
template <std::size_t kCapacity> class BoundedText {
public:
    void clear() {
        size_ = 0;
        overflowed_ = false;
    }
    void append(std::string_view text) {
        if (text.size() > kCapacity - size_) {
            overflowed_ = true;
            return;
        }
        std::memcpy(bytes_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void push_back(char c) { append(std::string_view(&c, 1)); }
    std::string_view view() const { return {bytes_, size_}; }
    bool overflowed() const { return overflowed_; }

private:
    char bytes_[kCapacity];
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

// The canonical text of a value the plain way reads, at the end of `out`.
void append_canonical(std::string& out, const PlainOperand& value) {
    char text[kRealCanonicalTextRoom];
    char* end = value.is_integer ? std::to_chars(text, text + sizeof text, value.integer).ptr
                                 : write_real_canonical_text(text, value.real);
    out.append(text, end);
}

// The formula cut at each parameter in turn, as replacing them in turn cuts it when the
// arguments make and break no occurrence (PlainNamesMemo::FunctionShape).
PlainNamesMemo::FunctionShape shape_of(const FunctionDefinition& function,
                                       const PlainNames* names) {
    using Piece = PlainNamesMemo::FunctionShape::Piece;
    const std::string_view formula = function.formula;
    PlainNamesMemo::FunctionShape shape;
    shape.pieces.push_back({0, formula.size(), std::nullopt});
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        const std::string_view param = function.params[i];
        std::vector<Piece> cut;
        for (const Piece& piece : shape.pieces) {
            if (piece.parameter) {
                cut.push_back(piece);
                continue;
            }
            const std::string_view run = formula.substr(piece.begin, piece.size);
            std::size_t kept = 0;
            for_each_occurrence(run, param, [&](std::size_t pos) {
                cut.push_back({piece.begin + kept, pos - kept, std::nullopt});
                cut.push_back({0, 0, i});
                kept = pos + param.size();
            });
            cut.push_back({piece.begin + kept, piece.size - kept, std::nullopt});
        }
        shape.pieces = std::move(cut);
    }
    std::array<std::uint64_t, 4> later{};
    shape.later_bytes.resize(function.params.size());
    shape.later_meet_arguments.resize(function.params.size());
    bool later_meet = false;
    for (std::size_t i = function.params.size(); i-- > 0;) {
        shape.later_bytes[i] = later;
        shape.later_meet_arguments[i] = later_meet;
        for (const char c : function.params[i]) {
            const auto b = static_cast<unsigned char>(c);
            later[b / 64] |= std::uint64_t{1} << (b % 64);
            later_meet = later_meet || may_be_in_argument(b);
        }
    }
    std::erase_if(shape.pieces,
                  [](const Piece& piece) { return !piece.parameter && piece.size == 0; });
    shape.plain = std::none_of(shape.pieces.begin(), shape.pieces.end(), [&](const Piece& piece) {
        const std::string_view run = formula.substr(piece.begin, piece.size);
        return !piece.parameter &&
               (run.find('[') != std::string_view::npos || run.find(',') != std::string_view::npos);
    });
    shape.uses.resize(function.params.size());
    // The text with "0" for each parameter, where each stands alone.
    std::string text;
    std::vector<std::size_t> open_at;
    bool alone = shape.plain;
    const auto separates = [](char c) {
        return std::string_view("+-*/^\\() ").find(c) != std::string_view::npos;
    };
    for (std::size_t k = 0; k < shape.pieces.size(); ++k) {
        const Piece& piece = shape.pieces[k];
        if (!piece.parameter) {
            text.append(formula.substr(piece.begin, piece.size));
            shape.formula_bytes += piece.size;
            continue;
        }
        ++shape.uses[*piece.parameter];
        const auto stands_by = [&](std::size_t other, bool before) {
            const Piece& next = shape.pieces[other];
            return !next.parameter &&
                   separates(formula[before ? next.begin + next.size - 1 : next.begin]);
        };
        alone = alone && (k == 0 || stands_by(k - 1, true)) &&
                (k + 1 == shape.pieces.size() || stands_by(k + 1, false));
        open_at.push_back(text.size());
        text.push_back('0');
    }
    if (alone) {
        // Operand i of the program is the i-th place: each place takes its parameter's.
        std::optional<PlainProgram> program = compile_plain_program(text, open_at, names);
        if (program) {
            std::vector<std::size_t> parameter_of;
            for (const Piece& piece : shape.pieces) {
                if (piece.parameter) {
                    parameter_of.push_back(*piece.parameter);
                }
            }
            for (PlainProgram::Step& step : program->steps) {
                if (step.open != 0) {
                    step.open = static_cast<std::uint32_t>(1 + parameter_of[step.open - 1]);
                }
            }
            shape.program = std::move(program);
        }
    }
    return shape;
}

// The words and calls of a field, read as the general way substitutes them: a word is a
// variable (VariableIndex::plain_operand); a call is computed as call_function computes
// it, from the function's formula with each parameter in turn replaced by its argument as
// the formula's rewrites left it, that text then read as a field of its own. Only calls
// whose text the general way would leave as it is until it replaces them by their values
// are taken: the name holds no variable's name, each argument holds plain arithmetic and
// variables only with its parentheses balanced (the field's check of them then comes to
// the same), no other call's text ends with this one's, and the value is a non-negative
// machine integer or finite real, which its canonical text reads back as wherever it
// stands. The text of the function then holds no call and no comma.
class DefinedNames final : public PlainNames {
    // A function's text read the plain way stays short, as do its arguments: longer ones
    // go the general way.
    static constexpr std::size_t kMaxFunctionTextBytes = 4096;
    static constexpr std::size_t kMaxArgumentBytes = 512;
    static constexpr std::size_t kMostArguments = 8;
    static constexpr std::size_t kMaxCallTextBytes = 8192;
    using FunctionText = BoundedText<kMaxFunctionTextBytes>;
    using Argument = BoundedText<kMaxArgumentBytes>;

public:
    explicit DefinedNames(const ResolvedDefinitions& definitions) : definitions_(definitions) {}

    std::optional<PlainOperand> word(std::string_view word) const override {
        return variable(word).value;
    }

    std::optional<PlainOperand> call(std::string_view call_text,
                                     std::size_t name_size) const override {
        for (std::size_t k = 0; k < seen_count_; ++k) {
            const std::string_view before = seen_[k].text;
            if (before == call_text) {
                return seen_[k].value; // the same call, the same value
            }
            if (before.ends_with(call_text) || call_text.ends_with(before)) {
                return std::nullopt; // replacing one would change the other
            }
        }
        if (seen_count_ == seen_.size() || call_text.size() > kMaxCallTextBytes) {
            return std::nullopt;
        }
        std::optional<PlainOperand> value = compute_call(call_text, name_size);
        if (value) {
            seen_[seen_count_++] = {call_text, *value};
        }
        return value;
    }

    bool read_calls() const { return seen_count_ > 0; }
    // The bits of big-integer results that computing the calls took.
    std::uint64_t integer_bits_used() const { return integer_bits_used_; }

private:
    std::optional<PlainOperand> compute_call(std::string_view call_text,
                                             std::size_t name_size) const {
        const std::string_view name = call_text.substr(0, name_size);
        const PlainNamesMemo::CallName& called = callable(name);
        const FunctionDefinition* function = called.function;
        if (function == nullptr) {
            return std::nullopt;
        }
        // The arguments as the formula's rewrites leave them, each trimmed.
        const std::string_view inside =
            call_text.substr(name_size + 1, call_text.size() - name_size - 2);
        if (called.shape.plain && called.shape.program) {
            std::size_t text_size = 0;
            if (read_operands(called.shape, function->params.size(), inside, operands_,
                              text_size)) {
                return run_call(*function, *called.shape.program,
                                std::span(operands_.data(), function->params.size()), text_size);
            }
        }
        std::array<Argument, kMostArguments>& args = arguments_;
        // An argument that is a variable alone, whose text reads as its value.
        std::array<std::optional<PlainOperand>, kMostArguments> lone;
        std::size_t arg_count = 0;
        std::size_t begin = 0;
        for (;;) {
            const std::size_t end = std::min(inside.find(';', begin), inside.size());
            if (arg_count == args.size() || !read_argument(inside.substr(begin, end - begin),
                                                           args[arg_count], lone[arg_count])) {
                return std::nullopt;
            }
            ++arg_count;
            if (end == inside.size()) {
                break;
            }
            begin = end + 1;
        }
        if (arg_count != function->params.size()) {
            return std::nullopt;
        }
        FunctionText* text = &texts_[0];
        text->clear();
        if (keeps_shape(called.shape, arg_count)) {
            if (!called.shape.plain) {
                return std::nullopt;
            }
            if (const std::optional<PlainProgram>& program = called.shape.program) {
                std::array<PlainOperand, kMostArguments> open;
                std::size_t text_size = called.shape.formula_bytes;
                bool numbers = true;
                for (std::size_t i = 0; i < arg_count && numbers; ++i) {
                    const std::optional<PlainOperand> number =
                        lone[i] ? lone[i] : plain_number(args[i].view());
                    numbers = number.has_value();
                    if (numbers) {
                        open[i] = *number;
                        text_size += args[i].view().size() * called.shape.uses[i];
                    }
                }
                if (numbers) {
                    return run_call(*function, *program, std::span(open.data(), arg_count),
                                    text_size);
                }
            }
            for (const PlainNamesMemo::FunctionShape::Piece& piece : called.shape.pieces) {
                text->append(
                    piece.parameter
                        ? args[*piece.parameter].view()
                        : std::string_view(function->formula).substr(piece.begin, piece.size));
            }
            if (text->overflowed()) {
                return std::nullopt;
            }
        } else if (!replace_in_turn(*function, arg_count, text)) {
            return std::nullopt;
        }
        return finish_call(
            *function, text->view().size(), [&](WorkBudget& budget, PlainFieldCounts& counts) {
                // The text holds no call: reading it uses none of the buffers of this one.
                const std::optional<Number> value =
                    evaluate_plain_field(text->view(), budget, nullptr, this, &counts);
                return value ? call_operand(*value) : std::nullopt;
            });
    }

    // The arguments of a call of a compiled function read straight into its operands
    // when each is a number alone or a variable alone whose text reads as its value, and
    // the call keeps its function's shape: what the text that read_argument builds
    // would give, without building it. False for any other call, which is then read
    // from that text. One pass over the arguments' bytes.
    bool read_operands(const PlainNamesMemo::FunctionShape& shape, std::size_t arg_count,
                       std::string_view inside, std::span<PlainOperand> open,
                       std::size_t& text_size) const {
        if (arg_count == 0 || arg_count > open.size()) {
            return false;
        }
        text_size = shape.formula_bytes;
        const char* at = inside.data();
        const char* const end = at + inside.size();
        for (std::size_t i = 0; i < arg_count; ++i) {
            while (at != end && *at == ' ') {
                ++at;
            }
            const char* const begin = at;
            std::string_view bytes; // the argument's text as read_argument makes it
            if (at != end && tokens::detail::is_digit(*at)) {
                // A number: its digits read as they go, a point or comma making it a real.
                std::uint64_t value = 0; // modulo 2^64 past 18 digits, and then unused
                bool point = false;
                for (; at != end; ++at) {
                    if (tokens::detail::is_digit(*at)) {
                        value = value * 10 + static_cast<std::uint64_t>(*at - '0');
                    } else if (*at == ',' || *at == '.') {
                        point = true;
                    } else {
                        break;
                    }
                }
                bytes = std::string_view(begin, static_cast<std::size_t>(at - begin));
                // A machine integer as the reader takes one; a leading zero is its to judge.
                if (!point && bytes.size() <= 18 && (bytes.size() == 1 || bytes.front() != '0')) {
                    open[i] = PlainOperand{true, static_cast<std::int64_t>(value), 0};
                } else if (const std::optional<PlainOperand> number = plain_number(bytes)) {
                    open[i] = *number;
                } else {
                    return false;
                }
            } else {
                while (at != end && is_word_byte(*at)) {
                    ++at;
                }
                if (at == begin) {
                    return false;
                }
                const PlainNamesMemo::Word& variable =
                    this->variable(std::string_view(begin, static_cast<std::size_t>(at - begin)));
                if (!variable.reads_alone) {
                    return false;
                }
                open[i] = *variable.value;
                bytes = variable.text;
            }
            while (at != end && *at == ' ') {
                ++at;
            }
            // Then the next argument's ";", or the end after the last one.
            if (i + 1 == arg_count ? at != end : (at == end || *at++ != ';')) {
                return false;
            }
            if (!fits_shape(shape, i, bytes)) {
                return false;
            }
            text_size += bytes.size() * shape.uses[i];
        }
        return true;
    }

    // Whether an argument of these bytes (a comma standing for a point) keeps the call's
    // text the shape of its function's formula, as keeps_shape tells.
    static bool fits_shape(const PlainNamesMemo::FunctionShape& shape, std::size_t i,
                           std::string_view bytes) {
        if (!shape.later_meet_arguments[i]) {
            return true;
        }
        const std::array<std::uint64_t, 4>& later = shape.later_bytes[i];
        return std::none_of(bytes.begin(), bytes.end(), [&](char c) {
            const auto b = static_cast<unsigned char>(c == ',' ? '.' : c);
            return ((later[b / 64] >> (b % 64)) & 1) != 0;
        });
    }

    std::optional<PlainOperand> run_call(const FunctionDefinition& function,
                                         const PlainProgram& program,
                                         std::span<const PlainOperand> open,
                                         std::size_t text_size) const {
        return finish_call(function, text_size, [&](WorkBudget& budget, PlainFieldCounts& counts) {
            counts = program.counts;
            return run_plain_program(program, open, text_size, budget);
        });
    }

    // A call's value from its function's text of `text_size` bytes, read by `read`.
    template <class Read>
    std::optional<PlainOperand> finish_call(const FunctionDefinition& function,
                                            std::size_t text_size, Read&& read) const {
        const std::size_t arg_count = function.params.size();
        // Its part of the budget: what substituting the parameters takes (each one's
        // replacements paid as the text they make, the text looked over for each), the
        // call itself, and what the function's text would cost a field.
        const WorkBudget part = part_of(definitions_.budget_left(), 2 * seen_.size());
        const std::uint64_t most_text =
            std::max<std::uint64_t>(function.formula.size(), text_size) + 64;
        if (part.calls == 0 || (arg_count + 1) * most_text > part.substituted_bytes ||
            (arg_count + 1) * most_text > part.scanned_bytes) {
            return std::nullopt;
        }
        WorkBudget budget = part;
        PlainFieldCounts counts;
        const std::optional<PlainOperand> result = read(budget, counts);
        if (!result || !substitutions_fit(text_size, counts, definitions_.variables(), part)) {
            return std::nullopt;
        }
        integer_bits_used_ += part.integer_bits - budget.integer_bits;
        return result;
    }

    // Whether the call's text is the shape of the function's formula with the arguments
    // in place of its parameters (see PlainNamesMemo::FunctionShape).
    bool keeps_shape(const PlainNamesMemo::FunctionShape& shape, std::size_t arg_count) const {
        for (std::size_t i = 0; i < arg_count; ++i) {
            const std::string_view arg = arguments_[i].view();
            if (arg.empty()) {
                return false;
            }
            const std::array<std::uint64_t, 4>& later = shape.later_bytes[i];
            if (!shape.later_meet_arguments[i]) {
                continue;
            }
            for (const char c : arg) {
                const auto b = static_cast<unsigned char>(c);
                if ((later[b / 64] >> (b % 64)) & 1) {
                    return false;
                }
            }
        }
        return true;
    }

    // The parameters replaced in turn, each in the text the ones before it left, into
    // `text`: false when the text is no plain arithmetic.
    bool replace_in_turn(const FunctionDefinition& function, std::size_t arg_count,
                         FunctionText*& text) const {
        FunctionText* next = &texts_[1];
        text->append(function.formula);
        for (std::size_t i = 0; i < arg_count; ++i) {
            const std::string_view param = function.params[i];
            const std::string_view arg = arguments_[i].view();
            const std::string_view before = text->view();
            next->clear();
            std::size_t kept = 0;
            bool found = false;
            for_each_occurrence(before, param, [&](std::size_t pos) {
                next->append(before.substr(kept, pos - kept));
                next->append(arg);
                kept = pos + param.size();
                found = true;
            });
            if (!found) {
                continue;
            }
            next->append(before.substr(kept));
            std::swap(text, next);
        }
        return !text->overflowed() && std::none_of(text->view().begin(), text->view().end(),
                                                   [](char c) { return c == '[' || c == ','; });
    }

    // An argument's text as the rewrites of the formula make it: commas as points, "^"
    // as "**", each variable as its value's text; false for any other argument.
    bool read_argument(std::string_view arg, Argument& out,
                       std::optional<PlainOperand>& lone) const {
        while (!arg.empty() && arg.front() == ' ') {
            arg.remove_prefix(1);
        }
        while (!arg.empty() && arg.back() == ' ') {
            arg.remove_suffix(1);
        }
        out.clear();
        lone.reset();
        int depth = 0;
        for (std::size_t i = 0; i < arg.size();) {
            const char c = arg[i];
            if (is_word_byte(c)) {
                std::size_t end = i + 1;
                while (end < arg.size() && is_word_byte(arg[end])) {
                    ++end;
                }
                const std::string_view word = arg.substr(i, end - i);
                if (tokens::detail::is_digit(c)) {
                    if (!std::all_of(word.begin(), word.end(), tokens::detail::is_digit)) {
                        return false;
                    }
                    out.append(word);
                } else {
                    const PlainNamesMemo::Word& variable = this->variable(word);
                    if (!variable.value) {
                        return false;
                    }
                    out.append(variable.text);
                    if (i == 0 && end == arg.size() && variable.reads_alone) {
                        lone = variable.value;
                    }
                }
                i = end;
                continue;
            }
            switch (c) {
            case ',':
                out.push_back('.');
                break;
            case '^':
                out.append("**");
                break;
            case '(':
                ++depth;
                out.push_back(c);
                break;
            case ')':
                if (--depth < 0) {
                    return false;
                }
                out.push_back(c);
                break;
            case '.':
            case '+':
            case '-':
            case '*':
            case '/':
            case ' ':
                out.push_back(c);
                break;
            default: // "%" and "\" among them: a percentage or a remainder in an argument is
                     // read again inside the function's text
                return false;
            }
            ++i;
        }
        return depth == 0 && !out.overflowed();
    }

    PlainNamesMemo& memo() const {
        if (memo_ == nullptr) {
            memo_ = &definitions_.plain_names_memo();
        }
        return *memo_;
    }

    // Names of one field seldom share their length and both ends: those pick the place.
    static std::size_t place_of(std::string_view text) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const std::size_t mixed =
            text.empty() ? 0 : text.size() * 7 + byte(0) * 3 + byte(text.size() - 1);
        return mixed % PlainNamesMemo::kPlaces;
    }

    // The variable a word of the field or of an argument is (VariableIndex::plain_operand),
    // with its value's canonical text.
    const PlainNamesMemo::Word& variable(std::string_view word) const {
        std::optional<PlainNamesMemo::Word>& place = memo().words[place_of(word)];
        if (!place || place->word != word) {
            PlainNamesMemo::Word found{
                std::string(word), definitions_.variables().plain_operand(word), {}};
            if (found.value) {
                append_canonical(found.text, *found.value);
                found.reads_alone = plain_number(found.text).has_value();
            }
            place = std::move(found);
        }
        return *place;
    }

    // The function a call names, when no variable's name lies inside its name, with the
    // shape of its formula.
    const PlainNamesMemo::CallName& callable(std::string_view name) const {
        std::optional<PlainNamesMemo::CallName>& place = memo().call_names[place_of(name)];
        if (!place || place->name != name) {
            const FunctionDefinition* function = definitions_.variables().leaves_word(name)
                                                     ? definitions_.functions().find(name)
                                                     : nullptr;
            place = PlainNamesMemo::CallName{std::string(name), function,
                                             function ? shape_of(*function, this)
                                                      : PlainNamesMemo::FunctionShape{}};
        }
        return *place;
    }

    struct SeenCall {
        std::string_view text;
        PlainOperand value;
    };

    const ResolvedDefinitions& definitions_;
    mutable PlainNamesMemo* memo_ = nullptr;
    // The calls met so far; kept apart from the object, which every field makes, so that a
    // field without calls does not pay for setting it up.
    static thread_local std::array<SeenCall, 8> seen_;
    mutable std::size_t seen_count_ = 0;
    mutable std::uint64_t integer_bits_used_ = 0;
    // Kept from one field to the next, so that a call allocates nothing.
    static thread_local std::array<Argument, kMostArguments> arguments_;
    static thread_local std::array<FunctionText, 2> texts_;
    // A compiled function's operands, read from its call's arguments: a call of one holds
    // no other.
    static thread_local std::array<PlainOperand, kMostArguments> operands_;
};

thread_local std::array<DefinedNames::SeenCall, 8> DefinedNames::seen_;
thread_local std::array<DefinedNames::Argument, DefinedNames::kMostArguments>
    DefinedNames::arguments_;
thread_local std::array<DefinedNames::FunctionText, 2> DefinedNames::texts_;
thread_local std::array<PlainOperand, DefinedNames::kMostArguments> DefinedNames::operands_;

} // namespace

PlainAttempt attempt_plain_arithmetic(std::string_view field_text,
                                      const ResolvedDefinitions& definitions) {
    PlainAttempt attempt;
    arithmetic::Value value;
    if (may_be_plain_arithmetic(field_text) &&
        attempt_plain_value(field_text, definitions, value, attempt.budget_left)) {
        attempt.value = arithmetic::to_number(std::move(value));
    }
    return attempt;
}

bool attempt_plain_value(std::string_view field_text, const ResolvedDefinitions& definitions,
                         arithmetic::Value& value, std::optional<WorkBudget>& budget_left,
                         std::optional<arithmetic::WideInt>* wide) {
    if (!definitions.leave_plain_arithmetic()) {
        return false;
    }
    WorkBudget budget = definitions.budget_left();
    bool ran_out = false;
    const DefinedNames names(definitions);
    PlainFieldCounts counts;
    try {
        // The field is read as the evaluator would read the text that the general way's
        // rewrites make of it: commas as points (replace_decimal_commas), percentages of
        // numbers as their values (percentage_edits), "^" as "**" (power_operator_edits),
        // "\" as "%" (backslash_edits). No other rewrite finds anything to do in a field
        // of plain arithmetic, and any other byte stops it. Its words are the variables
        // that the substitution would replace by their values, and by nothing else; its
        // calls, the values that evaluating them would put in their place.
        if (evaluate_plain_field_value(field_text, budget, &ran_out, &names, &counts, value,
                                       wide)) {
            // With calls, the field has half the budget: the calls share the other half,
            // and the general way computes them first.
            const WorkBudget& whole = definitions.budget_left();
            if (whole.integer_bits - budget.integer_bits + names.integer_bits_used() >
                whole.integer_bits) {
                return false;
            }
            return counts.words == 0 ||
                   substitutions_fit(field_text.size(), counts, definitions.variables(),
                                     names.read_calls() ? part_of(whole, 2) : whole);
        }
    } catch (const std::exception&) {
        return false; // the general way tells what went wrong
    }
    // The general way evaluates the calls before the rest: what the plain way left of the
    // budget is no start for it then.
    if (ran_out && !names.read_calls()) {
        budget_left = budget;
    }
    return false;
}

std::optional<Number> evaluate_plain_arithmetic(std::string_view field_text,
                                                const ResolvedDefinitions& definitions) {
    return attempt_plain_arithmetic(field_text, definitions).value;
}

std::optional<Number> evaluate_plain_arithmetic(std::string_view field_text,
                                                const DefinitionsSource& definitions) {
    if (!may_be_plain_arithmetic(field_text)) {
        return std::nullopt;
    }
    return evaluate_plain_arithmetic(field_text, definitions());
}

} // namespace norvique
