#pragma once
// The evaluation of a formula with the user's variables and functions into an outcome.

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected.h"
#include "formula_error.h"
#include "number.h"
#include "ordered_table.h"
#include "rewriting.h"
#include "rewriting_variables.h"
#include "work_budget.h"

namespace norvique {

struct FunctionDefinition {
    std::vector<std::string> params;
    std::string formula;
};

// What the definitions file holds, in the order of first appearance.
struct Definitions {
    OrderedTable<std::string> variables;
    OrderedTable<FunctionDefinition> functions;
};

// The definitions, or the French description of why they do not load.
using LoadedDefinitions = Expected<Definitions, std::string>;

// Loads the definitions, or gives the French description of why they do not load.
using DefinitionsLoader = std::function<LoadedDefinitions()>;

// A callable that gives the definitions by reference, never a temporary.
template <class Give>
concept GivesDefinitionsInPlace = requires(const Give& give) {
    { give() } -> std::same_as<const LoadedDefinitions&>;
};

// What every evaluation computes from the definitions before it looks at the formula: the
// variables resolved (or why they do not resolve), their name index, and the work budget
// the resolving left. It depends on the definitions alone, so whoever knows them unchanged
// may keep it from one evaluation to the next: an evaluation given it ends exactly as one
// that resolves anew. `loaded` must outlive it; neither copied nor moved, since it points
// into `loaded`.
// How far resolving the variables went: the budget before every so many variables, and
// how many resolved, so that resolving the same variables in front can start again there.
struct ResolvingProgress {
    std::vector<WorkBudget> checkpoints;
    std::size_t resolved = 0;
};

class ResolvedDefinitions {
public:
    explicit ResolvedDefinitions(const LoadedDefinitions& loaded);
    // The same as ResolvedDefinitions(loaded), made faster by what `before` resolved from
    // other definitions (which must still be alive): the variables in front that both
    // hold alike are not all resolved again. `before` is left for destruction only.
    ResolvedDefinitions(const LoadedDefinitions& loaded, ResolvedDefinitions& before);
    ~ResolvedDefinitions();
    ResolvedDefinitions(const ResolvedDefinitions&) = delete;
    ResolvedDefinitions& operator=(const ResolvedDefinitions&) = delete;

    // Why the evaluation fails whatever its formula, if it does.
    const std::optional<FormulaError>& failure() const { return failure_; }
    const OrderedTable<FunctionDefinition>& functions() const { return *functions_; }
    const VariableIndex& variables() const { return variables_; }
    const WorkBudget& budget_left() const { return budget_left_; }
    // No failure, and no variable name can occur in a text of plain arithmetic (see
    // evaluate_plain_arithmetic): such a formula then owes nothing to the definitions.
    bool leave_plain_arithmetic() const { return leave_plain_arithmetic_; }

private:
    ResolvedDefinitions(const LoadedDefinitions& loaded, ResolvedDefinitions* before);

    const OrderedTable<FunctionDefinition>* functions_ = nullptr;
    const OrderedTable<std::string>* variables_from_ = nullptr;
    ResolvingProgress progress_;
    std::optional<FormulaError> failure_;
    VariableIndex variables_;
    WorkBudget budget_left_;
    bool leave_plain_arithmetic_ = false;
};

// A callable that gives the resolved definitions by reference, never a temporary.
template <class Give>
concept GivesResolvedInPlace = requires(const Give& give) {
    { give() } -> std::same_as<const ResolvedDefinitions&>;
};

// Gives the definitions in place, without a copy, either as loaded or already resolved:
// the reference must stay valid until the evaluation ends. Explicit, so that a call with a
// lambda is never ambiguous.
class DefinitionsSource {
public:
    template <GivesDefinitionsInPlace Give>
    explicit DefinitionsSource(Give give) : give_(std::move(give)) {}
    template <GivesResolvedInPlace Give>
    explicit DefinitionsSource(Give give) : give_resolved_(std::move(give)) {}

    // Only for a source made from loaded definitions.
    const LoadedDefinitions& operator()() const { return give_(); }
    bool gives_resolved() const { return static_cast<bool>(give_resolved_); }
    // Only for a source made from resolved definitions.
    const ResolvedDefinitions& resolved() const { return give_resolved_(); }

    // The budget an evaluation from this source starts with, when it is not the one that
    // resolving the definitions left: what a plain attempt that ran out of it left over
    // (see PlainAttempt), so that the work is never paid for twice.
    void start_with(const WorkBudget& budget) { starting_budget_ = budget; }
    const std::optional<WorkBudget>& starting_budget() const { return starting_budget_; }

private:
    std::function<const LoadedDefinitions&()> give_;
    std::function<const ResolvedDefinitions&()> give_resolved_;
    std::optional<WorkBudget> starting_budget_;
};

// The message of an empty formula, which the field commands also show.
inline constexpr std::string_view kEmptyFormulaMessage = "Formule non renseignée";
// Why a text that is not UTF-8 is refused: the evaluation and the field commands show it
// in an error label.
inline constexpr std::string_view kNotUtf8Description = "Formule non UTF-8";

enum class OutcomeKind {
    empty_formula,
    parenthesis_error,
    percent_misuse,
    result,
    division_by_zero,
    failure,
};

std::string_view outcome_kind_name(OutcomeKind kind);

// A run of characters of the formula, [begin, end) in characters.
struct SourceSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct EvaluationOutcome {
    OutcomeKind kind = OutcomeKind::empty_formula;
    std::string message;                    // the result label's text, for every kind but result
    std::optional<Number> value;            // result
    std::string formula;                    // the field's text trimmed, "," turned into "."
    std::vector<std::size_t> error_offsets; // parenthesis_error
    std::string evaluated_text;             // division_by_zero
    // division_by_zero: for each character of evaluated_text, the characters of `formula`
    // that produced it (a variable's value maps to the variable's name, a call's result
    // to the call, "**" to the "^" it came from).
    std::vector<SourceSpan> evaluated_origin;
    std::optional<ErrorKind> error_kind; // failure: the FormulaError behind it
};

// Never fails and never throws. The definitions are asked for once, and only when the
// formula gets as far as needing them.
EvaluationOutcome evaluate_formula(std::string_view field_text,
                                   const DefinitionsLoader& load_definitions);
EvaluationOutcome evaluate_formula(std::string_view field_text,
                                   const DefinitionsSource& definitions);
// The same for a text already read, without a second pass over it: the text that
// `reading.trimmed` views must outlive the call.
EvaluationOutcome evaluate_formula(const FormulaReading& reading,
                                   const DefinitionsSource& definitions);
// The outcome of a text that its reading found not UTF-8, whatever its size: a failure of
// no error kind, whose message is the error label of kNotUtf8Description.
EvaluationOutcome not_utf8_outcome();

// The bytes of plain arithmetic: digits, "," and ".", the operators + - * / ^ and "\",
// parentheses and the blank " ".
bool is_plain_arithmetic_byte(char c);

// The shorter way of evaluate_formula for the everyday formula, made of bytes of plain
// arithmetic and percentages of numbers ("15%") only, with no blank at either end: such a
// formula needs no trimming, no variable (when leave_plain_arithmetic()) and no call, so
// it is computed at once, read as the evaluator reads the text that the rewrites would
// make of it ("," to ".", a percentage to its value, "^" to "**", "\" to "%";
// evaluate_plain_field). Gives the value only when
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

// Whether the plain way may give the formula's value at all (not empty, no blank at either
// end, not too long): a caller asks for the definitions only then.
bool may_be_plain_arithmetic(std::string_view field_text);

// The same from a source, which is asked for the definitions only when it gives them
// resolved and the formula may be plain.
std::optional<Number> evaluate_plain_arithmetic(std::string_view field_text,
                                                const DefinitionsSource& definitions);

Expected<ResolvedVariables, FormulaError>
resolve_variables(const OrderedTable<std::string>& variables, WorkBudget& budget);

Expected<Number, FormulaError> evaluate_function(std::string_view func_name,
                                                 const std::vector<std::string>& args,
                                                 const OrderedTable<FunctionDefinition>& functions,
                                                 const ResolvedVariables& resolved,
                                                 WorkBudget& budget, int depth = 0);

} // namespace norvique
