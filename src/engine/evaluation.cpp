#include "evaluation.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "byte_scan.h"
#include "evaluator.h"
#include "evaluator_messages.h"
#include "evaluator_tokens.h"
#include "plain_arithmetic.h"
#include "rewriting_edits.h"
#include "rewriting_variables.h"
#include "text.h"
#include "text_edits.h"

// How "\" reads: it is the remainder sign everywhere, in the formula, inside a call's
// arguments and in the values and formulas of the definitions. A "\" therefore stays a
// "\" through every substitution and becomes "%" only in the text handed to the
// evaluator, after percentages were read: an argument "7\2" can never be taken for the
// percentage "7%".

namespace norvique {

std::string_view outcome_kind_name(OutcomeKind kind) {
    switch (kind) {
    case OutcomeKind::empty_formula:
        return "empty_formula";
    case OutcomeKind::parenthesis_error:
        return "parenthesis_error";
    case OutcomeKind::percent_misuse:
        return "percent_misuse";
    case OutcomeKind::result:
        return "result";
    case OutcomeKind::division_by_zero:
        return "division_by_zero";
    case OutcomeKind::failure:
        return "failure";
    }
    return "failure";
}

namespace {

// Division marks are placed for texts up to this size; beyond it the map would cost more
// memory than the marks are worth.
constexpr std::size_t kMaxTrackedBytes = 1u << 20;

const char* const kTooManyCalls = "Calcul trop long : trop d'appels de fonctions";
const char* const kTooMuchText = "Calcul trop long : les substitutions produisent trop de texte";
const char* const kTooMuchScanning = "Calcul trop long : trop de texte à parcourir";

FormulaError definition_error(std::string description) {
    return {ErrorKind::definition_error, std::move(description)};
}

// A failure inside a call. A failure that ends the evaluation (a limit reached) is passed
// up as it is: wrapping it in the name of every enclosing function would tell nothing more.
struct CallFailure {
    FormulaError error;
    bool ends_evaluation = false;
    // The functions the failure arose in, once it is inside one; `error` then holds its
    // whole description.
    std::optional<messages::FunctionChain> chain = std::nullopt;
};

CallFailure limit_reached(std::string description) {
    return {definition_error(std::move(description)), true};
}

// The failure that a variable substitution stopped at: out of text, or out of the work
// that turning a big value into text takes (the same limit as computing it).
FormulaError substitution_limit(VariableIndex::Outcome outcome) {
    switch (outcome) {
    case VariableIndex::Outcome::too_much_work:
        return messages::computation_failure(arithmetic::StepOutcome::budget_exhausted);
    case VariableIndex::Outcome::too_much_scanning:
        return definition_error(kTooMuchScanning);
    default:
        return definition_error(kTooMuchText);
    }
}

struct CallContext {
    const OrderedTable<FunctionDefinition>& functions;
    const VariableIndex& variables;
    WorkBudget& budget;
};

Expected<Number, CallFailure> call_function(std::string_view func_name,
                                            const std::vector<std::string>& args,
                                            CallContext& context, int depth);

// True when replacing each call text everywhere, one after the other, comes to the same
// as replacing every call where it was found, at once: each bracket of the text belongs to
// one call, with one "[" each, and no call text ends another one ("A[1]" in "XA[1]").
// Values hold no bracket, so they can then neither make nor break an occurrence.
bool calls_replace_in_place(std::string_view text, const std::vector<LocatedCall>& calls) {
    const auto brackets = [&](char c) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
    };
    if (brackets('[') != calls.size() || brackets(']') != calls.size()) {
        return false;
    }
    std::unordered_set<std::string_view> texts;
    std::unordered_set<std::size_t> lengths;
    for (const LocatedCall& located : calls) {
        texts.insert(located.call.call_text);
        lengths.insert(located.call.call_text.size());
    }
    for (const LocatedCall& located : calls) {
        const std::string_view call_text = located.call.call_text;
        for (std::size_t cut = 1; cut < located.call.func_name.size(); ++cut) {
            if (lengths.count(call_text.size() - cut) && texts.count(call_text.substr(cut))) {
                return false;
            }
        }
    }
    return true;
}

// Finds the calls of the text once and, for each in the order found, replaces every
// occurrence of its call text by the canonical text of its value. `value_of(k, call)`
// gives the value text of the k-th call found. Returns the failure that stopped it.
template <class ValueOf>
std::optional<CallFailure> substitute_calls(EditableText& text, CallContext& context,
                                            ValueOf&& value_of) {
    const std::vector<LocatedCall> calls = locate_function_calls(text.str());
    if (calls.empty()) {
        return std::nullopt;
    }
    if (calls_replace_in_place(text.str(), calls)) {
        TextEdits edits;
        edits.reserve(calls.size());
        for (std::size_t k = 0; k < calls.size(); ++k) {
            auto value = value_of(k, calls[k].call);
            if (!value.ok()) {
                return std::move(value).error();
            }
            const std::size_t begin = calls[k].begin;
            edits.push_back(
                {begin, begin + calls[k].call.call_text.size(), std::move(value).value()});
        }
        if (!apply_charged(text, edits, context.budget)) {
            return limit_reached(kTooMuchText);
        }
        return std::nullopt;
    }
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const FunctionCall& call = calls[k].call;
        auto value = value_of(k, call);
        if (!value.ok()) {
            return std::move(value).error();
        }
        if (!charge_scan(context.budget, text.str().size())) {
            return limit_reached(kTooMuchScanning);
        }
        if (!apply_charged(text, occurrence_edits(text.str(), call.call_text, value.value()),
                           context.budget)) {
            return limit_reached(kTooMuchText);
        }
    }
    return std::nullopt;
}

// Evaluates the calls of the text at `depth`, remembering each value text in `values`. A
// call text met again reuses its value: the same call always gives the same value.
std::optional<CallFailure> evaluate_calls(EditableText& text, CallContext& context, int depth,
                                          std::vector<std::string>& values) {
    if (text.str().find('[') == std::string_view::npos) {
        return std::nullopt; // no call
    }
    std::unordered_map<std::string, std::size_t> seen;
    return substitute_calls(
        text, context,
        [&](std::size_t, const FunctionCall& call) -> Expected<std::string, CallFailure> {
            if (auto it = seen.find(call.call_text); it != seen.end()) {
                values.push_back(values[it->second]);
                return values.back();
            }
            auto value = call_function(call.func_name, call.args, context, depth);
            if (!value.ok()) {
                return std::move(value).error();
            }
            // A big value's text costs the same work here as a variable's.
            if (const std::uint64_t cost = text_cost(value.value());
                cost > context.budget.integer_bits) {
                return CallFailure{
                    messages::computation_failure(arithmetic::StepOutcome::budget_exhausted)};
            } else {
                context.budget.integer_bits -= cost;
            }
            seen.emplace(call.call_text, values.size());
            values.push_back(to_canonical_text(value.value()));
            return values.back();
        });
}

// Whether the text holds a "%" or a "^", eight bytes at a time: without either, the
// rewrites of percentages and of "^" have nothing to do, as in most values.
bool holds_percent_or_caret(std::string_view text) {
    return byte_scan::any_word(text, [](byte_scan::Word word) {
        return (byte_scan::bytes_equal(word, '%') | byte_scan::bytes_equal(word, '^')) != 0;
    });
}

// Rewrites the text of a variable's value or a function's formula before its calls:
// percentages, then "^", then the resolved variables (the first `known` of the index).
std::optional<CallFailure> rewrite_definition_text(EditableText& text,
                                                   const VariableIndex& variables,
                                                   std::size_t known, WorkBudget& budget) {
    if (holds_percent_or_caret(text.str()) &&
        (!apply_charged(text, percentage_edits(text.str()), budget) ||
         !apply_charged(text, power_operator_edits(text.str()), budget))) {
        return limit_reached(kTooMuchText);
    }
    if (const auto outcome = variables.replace(text, known, budget);
        outcome != VariableIndex::Outcome::replaced) {
        // Out of work is what computing the value's text would have met: the enclosing
        // function names itself in front of it, as for any computation.
        return CallFailure{substitution_limit(outcome),
                           outcome != VariableIndex::Outcome::too_much_work};
    }
    return std::nullopt;
}

// "\" becomes the evaluator's remainder sign only now, once percentages are read. A text
// known to hold no "\" needs no look for one.
Expected<Number, FormulaError> compute(PlainText& text, WorkBudget& budget,
                                       bool may_hold_backslash = true) {
    if (may_hold_backslash) {
        text.apply(backslash_edits(text.str()));
    }
    return evaluate_arithmetic(text.str(), budget);
}

CallFailure inside_function(std::string_view func_name, CallFailure failure) {
    if (failure.ends_evaluation) {
        return failure;
    }
    if (!failure.chain) {
        failure.chain.emplace(std::move(failure.error.description));
    }
    failure.chain->wrap(func_name);
    failure.error = definition_error(failure.chain->description());
    return failure;
}

// The function's formula with each parameter, in order, replaced by its argument text.
std::optional<CallFailure> substitute_parameters(PlainText& text,
                                                 const FunctionDefinition& function,
                                                 const std::vector<std::string>& args,
                                                 CallContext& context) {
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (function.params[i].empty()) {
            continue; // an empty name would match between every two characters
        }
        if (!charge_scan(context.budget, text.str().size())) {
            return limit_reached(kTooMuchScanning);
        }
        if (!apply_charged(text, occurrence_edits(text.str(), function.params[i], args[i]),
                           context.budget)) {
            return limit_reached(kTooMuchText);
        }
    }
    return std::nullopt;
}

Expected<Number, CallFailure> call_function(std::string_view func_name,
                                            const std::vector<std::string>& args,
                                            CallContext& context, int depth) {
    if (depth >= kMaxCallDepth) {
        return limit_reached(
            messages::at_definition_line(messages::calls_too_deep(func_name, kMaxCallDepth),
                                         context.functions.line_of(func_name)));
    }
    if (context.budget.calls == 0) {
        return limit_reached(kTooManyCalls);
    }
    --context.budget.calls;
    const FunctionDefinition* function = context.functions.find(func_name);
    if (function == nullptr) {
        return CallFailure{definition_error(messages::undefined_function(func_name))};
    }
    if (args.size() != function->params.size()) {
        return CallFailure{definition_error(messages::wrong_argument_count(func_name))};
    }
    if (!charge_substitution(context.budget, function->formula.size())) {
        return limit_reached(kTooMuchText);
    }
    PlainText text(PlainText::Borrowed{}, function->formula);
    if (auto failure = substitute_parameters(text, *function, args, context)) {
        return std::move(*failure);
    }
    if (auto failure = rewrite_definition_text(text, context.variables, context.variables.size(),
                                               context.budget)) {
        return std::move(*failure);
    }
    std::vector<std::string> values;
    if (auto failure = evaluate_calls(text, context, depth + 1, values)) {
        return inside_function(func_name, std::move(*failure));
    }
    auto value = compute(text, context.budget);
    if (!value.ok()) {
        FormulaError error = std::move(value).error();
        error.description = messages::at_definition_line(std::move(error.description),
                                                         context.functions.line_of(func_name));
        return inside_function(func_name, CallFailure{std::move(error)});
    }
    return std::move(value).value();
}

// A variable's value once its names are replaced, computed the plain way where that is
// the same computation. The text then holds no "^" (made "**" before), and without "," or
// "%" the rewrites of a field would only make its "\" a "%", as compute() does: its value
// is the one evaluate_plain_field gives as it reads, which charges the evaluator's steps
// alike; the text read is paid here as the evaluator pays it. Anything else, or anything
// it leaves, goes the general way with the budget as it was. A machine integer is given as
// it was computed, without a GMP integer made of it.
Expected<arithmetic::Value, FormulaError> compute_value(PlainText& text, WorkBudget& budget,
                                                        ValueWay way) {
    const std::string_view value_text = text.str();
    if (way == ValueWay::plain_where_possible && may_be_plain_arithmetic(value_text) &&
        value_text.size() <= budget.evaluated_bytes &&
        std::none_of(value_text.begin(), value_text.end(),
                     [](char c) { return c == ',' || c == '%'; })) {
        WorkBudget attempt = budget;
        if (std::optional<arithmetic::Value> value =
                evaluate_plain_field_value(value_text, attempt, nullptr, nullptr, nullptr)) {
            attempt.evaluated_bytes -= value_text.size();
            budget = attempt;
            return std::move(*value);
        }
    }
    auto value = compute(text, budget);
    if (!value.ok()) {
        return std::move(value).error();
    }
    const Number& number = value.value();
    if (!number.is_integer()) {
        return arithmetic::Value(number.as_real());
    }
    return arithmetic::Value(number.as_integer());
}

// One budget kept for so many variables: resolving again from the one before a change
// redoes fewer than that many, and the budgets cost little memory.
constexpr std::size_t kCheckpointStride = 256;

// Resolves the variables from `start` on into the index, which holds the ones before (each
// value kept as a number until its name is found in a text); `resolved`, when given,
// receives a copy of each; `progress`, when given, what resolving needs to start again.
std::optional<FormulaError> resolve_into(const OrderedTable<std::string>& variables,
                                         WorkBudget& budget, VariableIndex& index,
                                         ResolvedVariables* resolved = nullptr,
                                         ResolvingProgress* progress = nullptr,
                                         std::size_t start = 0, bool names_announced = false,
                                         ValueWay way = ValueWay::plain_where_possible) {
    if (variables.size() > kMaxVariables) {
        return messages::too_many_variables();
    }
    if (resolved != nullptr) {
        resolved->reserve(variables.size());
    }
    index.reserve(variables.size());
    for (std::size_t i = names_announced ? variables.size() : start; i < variables.size(); ++i) {
        index.announce(variables[i].first);
    }
    for (std::size_t i = start; i < variables.size(); ++i) {
        const auto& [name, value_text] = variables[i];
        if (progress != nullptr) {
            progress->resolved = i;
            if (i % kCheckpointStride == 0) {
                progress->checkpoints.push_back(budget);
            }
        }
        PlainText text(PlainText::Borrowed{}, value_text);
        std::optional<FormulaError> error;
        if (auto failure = rewrite_definition_text(text, index, index.size(), budget)) {
            error = std::move(failure->error);
        } else if (auto value = compute_value(text, budget, way); !value.ok()) {
            error = std::move(value).error();
        } else {
            if (resolved != nullptr) {
                resolved->emplace_back(name,
                                       arithmetic::to_number(arithmetic::Value(value.value())));
            }
            index.add(name, std::move(value).value());
            continue;
        }
        return definition_error(messages::inside_variable(
            name,
            messages::at_definition_line(std::move(error->description), variables.line_of(name))));
    }
    if (progress != nullptr) {
        progress->resolved = variables.size();
    }
    return std::nullopt;
}

VariableIndex index_of(const ResolvedVariables& resolved) {
    VariableIndex index;
    for (const auto& [name, value] : resolved) {
        index.add(name, value);
    }
    return index;
}

EvaluationOutcome failure_outcome(std::string formula, const FormulaError& error) {
    EvaluationOutcome outcome;
    outcome.kind = OutcomeKind::failure;
    outcome.formula = std::move(formula);
    outcome.message = error_label(error.description);
    outcome.error_kind = error.kind;
    return outcome;
}

// The top-level rewrites before the calls, shared by the evaluation and by the map of
// where the evaluated text came from.
VariableIndex::Outcome rewrite_formula(EditableText& text, const VariableIndex& variables,
                                       WorkBudget& budget, const FormulaTriggers& triggers = {}) {
    if (triggers.percent) {
        text.apply(percentage_edits(text.str()));
    }
    if (triggers.caret) {
        text.apply(power_operator_edits(text.str()));
    }
    return variables.replace(text, variables.size(), budget);
}

// Redoes the rewrites of the formula on a tracked text, with the call values already
// computed, to map each character of the evaluated text back to the formula. Nothing for a
// text too big to track.
std::optional<TrackedText> tracked_evaluation(std::string_view formula,
                                              std::string_view evaluated_text,
                                              const VariableIndex& variables,
                                              const std::vector<std::string>& call_values,
                                              const OrderedTable<FunctionDefinition>& functions) {
    if (formula.size() > kMaxTrackedBytes || evaluated_text.size() > kMaxTrackedBytes) {
        return std::nullopt;
    }
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
    WorkBudget budget{unlimited, unlimited, unlimited, unlimited, unlimited};
    CallContext context{functions, variables, budget};
    std::optional<TrackedText> text(std::in_place, formula);
    rewrite_formula(*text, variables, budget);
    substitute_calls(*text, context,
                     [&](std::size_t k, const FunctionCall&) -> Expected<std::string, CallFailure> {
                         return call_values[k];
                     });
    text->apply(backslash_edits(text->str()));
    if (text->str() != evaluated_text) {
        return std::nullopt; // cannot happen: both ran the same rewrites
    }
    return text;
}

std::vector<SourceSpan> evaluated_origin(const std::optional<TrackedText>& tracked) {
    std::vector<SourceSpan> origin;
    if (tracked) {
        for (const OriginSpan& span : tracked->character_origin()) {
            origin.push_back({span.begin, span.end});
        }
    }
    return origin;
}

// The byte where each character of the text starts, and the text's size last.
std::vector<std::size_t> character_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

// What the user typed that each quote of the error came from: the pieces of the trimmed
// field (commas, "^", "\", percentages, variable names and calls as typed) that the quoted
// bytes came from. Nothing where two quotes come from overlapping pieces (one rewrite read
// as two tokens: "x1%" read "x0" then ".01"): the computed text then tells more.
std::optional<std::vector<std::string_view>> typed_quotes(const FormulaError& error,
                                                          std::string_view typed_formula,
                                                          const TrackedText& tracked) {
    const std::vector<OriginSpan>& origin = tracked.byte_origin();
    const std::vector<std::size_t> starts = character_starts(typed_formula);
    std::vector<std::string_view> typed;
    std::vector<OriginSpan> spans;
    for (const QuotedText& quote : error.quotes) {
        if (quote.begin >= quote.end || quote.end > origin.size()) {
            return std::nullopt;
        }
        OriginSpan span = origin[quote.begin];
        for (std::size_t i = quote.begin + 1; i < quote.end; ++i) {
            span.begin = std::min(span.begin, origin[i].begin);
            span.end = std::max(span.end, origin[i].end);
        }
        if (span.end >= starts.size()) {
            return std::nullopt;
        }
        for (const OriginSpan& other : spans) {
            const bool same = other.begin == span.begin && other.end == span.end;
            if (!same && span.begin < other.end && other.begin < span.end) {
                return std::nullopt;
            }
        }
        spans.push_back(span);
        typed.push_back(
            typed_formula.substr(starts[span.begin], starts[span.end] - starts[span.begin]));
    }
    return typed;
}

// The failure of the formula's computation as the user reads it: its quotes as typed, and
// a word the evaluator does not know told as a name to define where it was typed so, else
// with the typed text that a substitution made it of (a variable whose value is "inf").
FormulaError typed_failure(FormulaError error, std::string_view typed_formula,
                           std::string_view formula, std::string_view evaluated_text,
                           const VariableIndex& variables,
                           const std::vector<std::string>& call_values,
                           const OrderedTable<FunctionDefinition>& functions) {
    std::optional<std::vector<std::string_view>> typed;
    if (!error.quotes.empty()) {
        if (const std::optional<TrackedText> tracked =
                tracked_evaluation(formula, evaluated_text, variables, call_values, functions)) {
            typed = typed_quotes(error, typed_formula, *tracked);
        }
    }
    if (typed && error.kind == ErrorKind::unknown_name) {
        const QuotedText& quote = error.quotes.front();
        const std::string_view word = evaluated_text.substr(quote.begin, quote.end - quote.begin);
        if (typed->front() != word) {
            error.description = messages::unknown_name_from(word, typed->front());
            return error;
        }
    }
    if (typed) {
        error.description = messages::with_typed_quotes(error, *typed);
    }
    return messages::in_formula(std::move(error));
}

// The field's text trimmed, with points for its commas: a view of the field's text, or of
// the one copy that the commas need, which the outcome then takes over.
class FormulaText {
public:
    explicit FormulaText(const FormulaReading& reading)
        : typed_(reading.trimmed), view_(reading.trimmed) {
        if (reading.decimal_comma) {
            owned_ = replace_decimal_commas(view_);
            view_ = owned_;
        }
    }
    FormulaText(const FormulaText&) = delete;
    FormulaText& operator=(const FormulaText&) = delete;

    std::string_view view() const { return view_; }
    // The field's text trimmed, as typed (its commas kept).
    std::string_view typed() const { return typed_; }
    // For the outcome, once nothing looks at the text any more.
    std::string take() {
        return view_.data() == owned_.data() ? std::move(owned_) : std::string(view_);
    }

private:
    std::string_view typed_;
    std::string owned_;
    std::string_view view_;
};

EvaluationOutcome evaluate_checked_formula(FormulaText& formula_text,
                                           const DefinitionsSource& definitions_source,
                                           const FormulaTriggers& triggers) {
    const std::string_view formula = formula_text.view();
    const ResolvedDefinitions& definitions = definitions_source();
    if (definitions.failure()) {
        return failure_outcome(formula_text.take(), *definitions.failure());
    }
    WorkBudget budget = definitions_source.starting_budget().value_or(definitions.budget_left());
    const VariableIndex& variables = definitions.variables();
    variables.begin_evaluation();
    PlainText text(PlainText::Borrowed{}, formula);
    if (const auto substituted = rewrite_formula(text, variables, budget, triggers);
        substituted != VariableIndex::Outcome::replaced) {
        return failure_outcome(formula_text.take(), substitution_limit(substituted));
    }
    // A text no rewrite touched is still the formula, and its triggers still hold.
    const bool untouched = text.str().data() == formula.data();
    CallContext context{definitions.functions(), variables, budget};
    std::vector<std::string> call_values;
    if (!untouched || triggers.bracket) {
        if (auto failure = evaluate_calls(text, context, 0, call_values)) {
            return failure_outcome(formula_text.take(), failure->error);
        }
    }
    auto value = compute(text, budget, !untouched || triggers.backslash);
    EvaluationOutcome outcome;
    if (value.ok()) {
        outcome.kind = OutcomeKind::result;
        outcome.value = std::move(value).value();
    } else if (value.error().kind == ErrorKind::division_by_zero) {
        outcome.kind = OutcomeKind::division_by_zero;
        outcome.message = error_label("Division par zéro détectée");
        outcome.evaluated_text = text.take();
        outcome.evaluated_origin = evaluated_origin(tracked_evaluation(
            formula, outcome.evaluated_text, variables, call_values, definitions.functions()));
    } else {
        return failure_outcome(formula_text.take(),
                               typed_failure(std::move(value).error(), formula_text.typed(),
                                             formula, text.str(), variables, call_values,
                                             definitions.functions()));
    }
    outcome.formula = formula_text.take();
    return outcome;
}

EvaluationOutcome evaluate_unguarded(const FormulaReading& reading,
                                     const DefinitionsSource& definitions) {
    EvaluationOutcome outcome;
    if (reading.field_size > kMaxFormulaBytes) {
        return failure_outcome("", messages::formula_too_large());
    }
    if (!reading.valid_utf8) {
        return not_utf8_outcome();
    }
    if (reading.trimmed.empty()) {
        outcome.message = kEmptyFormulaMessage;
        return outcome;
    }
    FormulaText formula_text(reading);
    const std::string_view formula = formula_text.view();
    if (!reading.parentheses_balance) {
        outcome.kind = OutcomeKind::parenthesis_error;
        outcome.message = error_label("Problème de parenthèses ou syntaxe");
        outcome.error_offsets = parenthesis_check(formula);
        outcome.formula = formula_text.take();
        return outcome;
    }
    if (auto found =
            reading.triggers.percent ? check_invalid_percent_usage(formula) : std::nullopt) {
        outcome.kind = OutcomeKind::percent_misuse;
        outcome.message =
            error_label("Un chiffre ne peut pas suivre immédiatement le signe % : " + *found);
        outcome.formula = formula_text.take();
        return outcome;
    }
    return evaluate_checked_formula(formula_text, definitions, reading.triggers);
}

} // namespace

EvaluationOutcome not_utf8_outcome() {
    EvaluationOutcome refused;
    refused.kind = OutcomeKind::failure; // of no kind: the text was never read as a formula
    refused.message = error_label(kNotUtf8Description);
    return refused;
}

ResolvedDefinitions::ResolvedDefinitions(const LoadedDefinitions& loaded)
    : ResolvedDefinitions(loaded, nullptr) {}

ResolvedDefinitions::ResolvedDefinitions(const LoadedDefinitions& loaded,
                                         ResolvedDefinitions& before)
    : ResolvedDefinitions(loaded, &before) {}

ResolvedDefinitions::~ResolvedDefinitions() = default;

PlainNamesMemo& ResolvedDefinitions::plain_names_memo() const {
    if (!plain_names_memo_) {
        plain_names_memo_ = std::make_unique<PlainNamesMemo>();
    }
    return *plain_names_memo_;
}

ResolvedDefinitions::ResolvedDefinitions(const LoadedDefinitions& loaded,
                                         ResolvedDefinitions* before) {
    if (!loaded.ok()) {
        failure_ = definition_error(loaded.error());
        return;
    }
    functions_ = &loaded.value().functions;
    const OrderedTable<std::string>& variables = loaded.value().variables;
    variables_from_ = &variables;
    std::size_t start = 0;
    bool same_names = false;
    if (before != nullptr && before->variables_from_ != nullptr &&
        variables.size() <= kMaxVariables) {
        // The variables in front that are the same, name and value, in the same order,
        // resolve as they did: each depends only on those before it and on the budget they
        // left. Resolving starts again from the last budget kept at or before the first
        // that differs (or did not resolve).
        const OrderedTable<std::string>& earlier = *before->variables_from_;
        const std::size_t most = std::min(before->progress_.resolved, variables.size());
        std::size_t same = 0;
        while (same < most && earlier[same] == variables[same]) {
            ++same;
        }
        const std::size_t checkpoint = same / kCheckpointStride;
        // Even from the first checkpoint (a change in the first lines) the names, and the
        // automaton over them, may be kept.
        if (checkpoint < before->progress_.checkpoints.size()) {
            start = checkpoint * kCheckpointStride;
            // A change of values alone (the everyday edit) keeps the names, and the
            // automaton over them.
            same_names = earlier.size() == variables.size();
            for (std::size_t i = same; same_names && i < variables.size(); ++i) {
                same_names = earlier[i].first == variables[i].first;
            }
            variables_ = std::move(before->variables_);
            variables_.keep_first(start, same_names);
            budget_left_ = before->progress_.checkpoints[checkpoint];
            progress_ = std::move(before->progress_);
            progress_.checkpoints.resize(checkpoint);
        }
    }
    // The index holds no copy of the names: it reads them from the table (the names it kept
    // from the definitions before are the same as the first ones here).
    variables_.borrow_names(variables.names());
    if (auto error = resolve_into(variables, budget_left_, variables_, nullptr, &progress_, start,
                                  same_names)) {
        failure_ = std::move(*error);
        return;
    }
    leave_plain_arithmetic_ = true;
    for (int c = 0; c < 256; ++c) {
        if (is_plain_arithmetic_byte(static_cast<char>(c)) &&
            variables_.is_name_start(static_cast<unsigned char>(c))) {
            leave_plain_arithmetic_ = false;
        }
    }
}

EvaluationOutcome evaluate_formula(std::string_view field_text,
                                   const DefinitionsLoader& load_definitions) {
    // The loaded value lives here, for as long as the evaluation needs it.
    std::optional<LoadedDefinitions> loaded;
    const DefinitionsSource source(
        [&]() -> const LoadedDefinitions& { return loaded.emplace(load_definitions()); });
    return evaluate_formula(field_text, source);
}

EvaluationOutcome evaluate_formula(std::string_view field_text,
                                   const DefinitionsSource& definitions) {
    if (field_text.size() > kMaxFormulaBytes) {
        FormulaReading unread; // refused before any pass over it
        unread.field_size = field_text.size();
        return evaluate_formula(unread, definitions);
    }
    return evaluate_formula(read_formula(field_text), definitions);
}

EvaluationOutcome evaluate_formula(const FormulaReading& reading,
                                   const DefinitionsSource& definitions) {
    try {
        return evaluate_unguarded(reading, definitions);
    } catch (const std::bad_alloc&) {
        return failure_outcome(std::string(reading.trimmed),
                               definition_error("Mémoire insuffisante pour ce calcul"));
    } catch (const std::exception&) {
        return failure_outcome("", definition_error("Erreur interne du calcul"));
    }
}

Expected<ResolvedVariables, FormulaError>
resolve_variables(const OrderedTable<std::string>& variables, WorkBudget& budget, ValueWay way) {
    VariableIndex index;
    ResolvedVariables resolved;
    if (auto error = resolve_into(variables, budget, index, &resolved, nullptr, 0, false, way)) {
        return std::move(*error);
    }
    return resolved;
}

Expected<Number, FormulaError> evaluate_function(std::string_view func_name,
                                                 const std::vector<std::string>& args,
                                                 const OrderedTable<FunctionDefinition>& functions,
                                                 const ResolvedVariables& resolved,
                                                 WorkBudget& budget, int depth) {
    const VariableIndex variables = index_of(resolved);
    CallContext context{functions, variables, budget};
    auto value = call_function(func_name, args, context, depth);
    if (!value.ok()) {
        return std::move(value).error().error;
    }
    return std::move(value).value();
}

} // namespace norvique
