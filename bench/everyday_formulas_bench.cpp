// What an accountant types, beside the default definitions file as the window keeps it
// resolved: each formula evaluated as the session evaluates a field (the plain way when
// it gives the result, else the general way), and its cost as a ratio to a formula of
// plain arithmetic of the same shape. Within 2x is the aim.
// With arguments (COUNT FORMULA), it only evaluates FORMULA COUNT times, untimed: under
// cachegrind, the difference of two counts gives the instructions of one evaluation.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "definitions_file.h"
#include "evaluation.h"
#include "plain_arithmetic.h"

namespace {

using norvique::DefinitionsSource;
using norvique::ResolvedDefinitions;

bool evaluate(const std::string& formula, const ResolvedDefinitions& resolved) {
    if (norvique::attempt_plain_arithmetic(formula, resolved).value) {
        return true;
    }
    const DefinitionsSource source(
        [&resolved]() -> const ResolvedDefinitions& { return resolved; });
    return norvique::evaluate_formula(formula, source).kind == norvique::OutcomeKind::result;
}

// Nanoseconds per evaluation in one round of a tenth of a second.
double round_nanoseconds(const std::string& formula, const ResolvedDefinitions& resolved) {
    using Clock = std::chrono::steady_clock;
    long count = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(100)) {
        for (int i = 0; i < 100; ++i) {
            evaluate(formula, resolved);
        }
        count += 100;
        now = Clock::now();
    }
    return std::chrono::duration<double, std::nano>(now - start).count() / count;
}

// The best of seven rounds of each, the formula's and the anchor's alternated, so that a
// loaded machine slows both alike.
std::pair<double, double> nanoseconds(const std::string& formula, const std::string& anchor,
                                      const ResolvedDefinitions& resolved) {
    double best_formula = 0;
    double best_anchor = 0;
    for (int round = 0; round < 7; ++round) {
        const bool formula_first = round % 2 == 0;
        const double first = round_nanoseconds(formula_first ? formula : anchor, resolved);
        const double second = round_nanoseconds(formula_first ? anchor : formula, resolved);
        const double f = formula_first ? first : second;
        const double a = formula_first ? second : first;
        best_formula = round == 0 ? f : std::min(best_formula, f);
        best_anchor = round == 0 ? a : std::min(best_anchor, a);
    }
    return {best_formula, best_anchor};
}

} // namespace

int main(int argc, char** argv) {
    const norvique::LoadedDefinitions loaded = norvique::definitions_from_text(
        norvique::default_definitions_content(), norvique::kDefinitionsFileName);
    const ResolvedDefinitions resolved(loaded);
    if (argc == 3) {
        const long count = std::strtol(argv[1], nullptr, 10);
        const std::string formula = argv[2];
        long results = 0;
        for (long i = 0; i < count; ++i) {
            results += evaluate(formula, resolved) ? 1 : 0;
        }
        std::printf("%ld results\n", results);
        return results == count ? 0 : 1;
    }
    const struct {
        const char* formula;
        const char* plain; // the anchor: plain arithmetic of the same shape
    } cases[] = {
        {"200*15%", "200*0,15"},     {"100*(1+20%)", "100*(1+0,2)"},
        {"TxTVA_TN*100", "0,2*100"}, {"Calcul_TTC[100;TxTVA_TN]", "100*(1+0,2)"},
        {"FonctionA[3]", "3^2"},
    };
    std::printf("%-26s %9s  %-14s %9s  %s\n", "formula", "ns", "anchor", "ns", "ratio");
    for (const auto& c : cases) {
        if (!evaluate(c.formula, resolved) || !evaluate(c.plain, resolved)) {
            std::printf("%-26s no result\n", c.formula);
            return 1;
        }
        const auto [ns, anchor] = nanoseconds(c.formula, c.plain, resolved);
        std::printf("%-26s %9.1f  %-14s %9.1f  %5.2f\n", c.formula, ns, c.plain, anchor,
                    ns / anchor);
    }
    return 0;
}
