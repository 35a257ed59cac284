#pragma once
// The evaluation of a formula with the user's variables and functions into an outcome.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected.h"
#include "formula_error.h"
#include "number.h"
#include "ordered_table.h"
#include "parameter_list.h"
#include "rewriting.h"
#include "rewriting_variables.h"
#include "work_budget.h"

namespace norvique {

struct FunctionDefinition {
    ParameterList params;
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

struct PlainNamesMemo; // plain_arithmetic.h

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
    // What the plain way found out about names in these definitions, kept for the fields
    // after: it depends on the definitions alone.
    PlainNamesMemo& plain_names_memo() const;

private:
    ResolvedDefinitions(const LoadedDefinitions& loaded, ResolvedDefinitions* before);

    const OrderedTable<FunctionDefinition>* functions_ = nullptr;
    const OrderedTable<std::string>* variables_from_ = nullptr;
    ResolvingProgress progress_;
    std::optional<FormulaError> failure_;
    VariableIndex variables_;
    WorkBudget budget_left_;
    bool leave_plain_arithmetic_ = false;
    mutable std::unique_ptr<PlainNamesMemo> plain_names_memo_;
};

// A callable that gives the resolved definitions by reference, never a temporary.
template <class Give>
concept GivesResolvedInPlace = requires(const Give& give) {
    { give() } -> std::same_as<const ResolvedDefinitions&>;
};

// Gives the resolved definitions in place, without a copy: the reference must stay valid
// until the evaluation ends. Made from a callable that gives them resolved, or from one
// that gives them loaded: those are then resolved here, once, the first time they are
// asked for, and kept as long as the source. Explicit, so that a call with a lambda is
// never ambiguous; neither copied nor moved, since it may hold what it resolved.
class DefinitionsSource {
public:
    template <GivesResolvedInPlace Give>
    explicit DefinitionsSource(Give give) : give_(std::move(give)) {}
    template <GivesDefinitionsInPlace Load>
    explicit DefinitionsSource(Load load)
        : give_([this, load = std::move(load)]() -> const ResolvedDefinitions& {
              if (!resolved_here_) {
                  resolved_here_.emplace(load());
              }
              return *resolved_here_;
          }) {}
    DefinitionsSource(const DefinitionsSource&) = delete;
    DefinitionsSource& operator=(const DefinitionsSource&) = delete;

    const ResolvedDefinitions& operator()() const { return give_(); }

    // The budget an evaluation from this source starts with, when it is not the one that
    // resolving the definitions left: what a plain attempt that ran out of it left over
    // (see PlainAttempt), so that the work is never paid for twice.
    void start_with(const WorkBudget& budget) { starting_budget_ = budget; }
    const std::optional<WorkBudget>& starting_budget() const { return starting_budget_; }

private:
    std::function<const ResolvedDefinitions&()> give_;
    mutable std::optional<ResolvedDefinitions> resolved_here_;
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

// How resolving computes each value once its names are replaced: the plain way wherever it
// is the same computation, or the general way always (to show that the two agree).
enum class ValueWay { plain_where_possible, general_only };

Expected<ResolvedVariables, FormulaError>
resolve_variables(const OrderedTable<std::string>& variables, WorkBudget& budget,
                  ValueWay way = ValueWay::plain_where_possible);

Expected<Number, FormulaError> evaluate_function(std::string_view func_name,
                                                 const std::vector<std::string>& args,
                                                 const OrderedTable<FunctionDefinition>& functions,
                                                 const ResolvedVariables& resolved,
                                                 WorkBudget& budget, int depth = 0);

} // namespace norvique
