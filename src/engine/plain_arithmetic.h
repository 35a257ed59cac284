#pragma once
// The plain way: the shorter way of evaluate_formula for the everyday field, computed as
// it is read, beside the general way of evaluation.cpp, whose result it gives or nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "evaluator.h"
#include "number.h"
#include "work_budget.h"

namespace norvique {

// What the plain way learnt about the words and the names of calls it met, for the same
// definitions (ResolvedDefinitions::plain_names_memo): the answers of the names' index,
// and a value's canonical text, cost more than the rest of an everyday field. A few
// places, each keeping the last name that fell to it.
struct PlainNamesMemo {
    struct Word {
        std::string word;
        std::optional<PlainOperand> value; // VariableIndex::plain_operand
        std::string text;                  // the value's canonical text
        bool reads_alone = false;          // the text is one number, the value (plain_number)
    };
    // A function's formula cut at its parameters, as replacing them in turn cuts it: the
    // bytes between are the formula's, in place of each parameter its argument. Building
    // a call's text so gives the text that replacing in turn gives whenever no argument
    // can make or break a later parameter's occurrence: it is not empty and holds none of
    // that parameter's bytes.
    struct FunctionShape {
        struct Piece {
            std::size_t begin = 0; // a run of the formula's bytes, when `parameter` is none
            std::size_t size = 0;
            std::optional<std::size_t> parameter;
        };
        std::vector<Piece> pieces;
        // For each parameter, the bytes of the parameters after it (a bit per byte).
        std::vector<std::array<std::uint64_t, 4>> later_bytes;
        // For each parameter, whether those bytes hold one an argument may hold.
        std::vector<bool> later_meet_arguments;
        bool plain = false;            // no "[" and no "," between the parameters
        std::size_t formula_bytes = 0; // between the parameters
        std::vector<std::size_t> uses; // for each parameter, its places in the formula
        // The formula compiled, each parameter an open operand, when each stands alone
        // between operators, blanks, parentheses or an end: an argument that reads as one
        // number (plain_number) is then read as that number wherever it stands.
        std::optional<PlainProgram> program;
    };
    struct CallName {
        std::string name;
        const FunctionDefinition* function = nullptr; // null unless the plain way may call it
        FunctionShape shape;                          // of `function`'s formula
    };
    static constexpr std::size_t kPlaces = 64;
    std::array<std::optional<Word>, kPlaces> words;
    std::array<std::optional<CallName>, kPlaces> call_names;
};

// The bytes of plain arithmetic: digits, "," and ".", the operators + - * / ^ and "\",
// parentheses and the blank " ".
bool is_plain_arithmetic_byte(char c);

// The shorter way of evaluate_formula for the everyday formula, made of bytes of plain
// arithmetic, percentages of numbers ("15%"), variables and calls of functions only, with
// no blank at either end: such a formula needs no trimming, so it is computed at once,
// read as the evaluator reads the text that the rewrites would make of it ("," to ".", a
// percentage to its value, "^" to "**", "\" to "%", a variable to its value;
// evaluate_plain_field), each call computed the same way from the text that substituting
// its arguments makes of the function's formula. Gives the value only when
// evaluate_formula with these definitions would give that same value as its result;
// nothing for any other formula or outcome, whose evaluation must then go the general
// way.
std::optional<Number> evaluate_plain_arithmetic(std::string_view field_text,
                                                const ResolvedDefinitions& definitions);

// What the plain way made of a field: its value, or nothing. When it stopped because the
// budget could not pay for a step, `budget_left` is what it left: the general way, started
// with it (DefinitionsSource::start_with), gives the outcome it gives with the whole
// budget (the same steps in the same order fail for want of budget, at that step or
// before it, unless the text fails to read first), without paying again for the work.
struct PlainAttempt {
    std::optional<Number> value;
    std::optional<WorkBudget> budget_left;
};
PlainAttempt attempt_plain_arithmetic(std::string_view field_text,
                                      const ResolvedDefinitions& definitions);

// The same attempt for a field that may_be_plain_arithmetic takes, with the value as it
// was computed (evaluate_plain_field_value: a machine integer is still one) put in
// `value`: true then. When false, `value` holds no result, and `budget_left` is set as
// PlainAttempt::budget_left is, or left as it was. A writer of results calls it for each field: it
// builds nothing the caller does not hold. `wide`, when given, takes a wide integer's value
// as evaluate_plain_field_value puts it.
bool attempt_plain_value(std::string_view field_text, const ResolvedDefinitions& definitions,
                         arithmetic::Value& value, std::optional<WorkBudget>& budget_left,
                         std::optional<arithmetic::WideInt>* wide = nullptr);

// Whether the plain way may give the formula's value at all (not empty, no blank at either
// end, not too long; any formula that the general way takes may go the plain way, which
// keeps no more than the values and operators of the nesting): a caller asks for the
// definitions only then. Inline, as every formula asks it.
inline bool may_be_plain_arithmetic(std::string_view field_text) {
    return !field_text.empty() && field_text.size() <= kMaxFormulaBytes &&
           field_text.front() != ' ' && field_text.back() != ' ';
}

// The same from a source, which is asked for the definitions only when the formula may be
// plain.
std::optional<Number> evaluate_plain_arithmetic(std::string_view field_text,
                                                const DefinitionsSource& definitions);

} // namespace norvique
