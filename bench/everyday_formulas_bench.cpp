// What an accountant types, beside the default definitions file as the window keeps it
// resolved: each formula evaluated as the session evaluates a field (the plain way when
// it gives the result, else the general way), and its cost as a ratio to a formula of
// plain arithmetic of the same shape. Within 2x is the aim.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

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

// Nanoseconds per evaluation, the best of five rounds of a tenth of a second each.
double nanoseconds(const std::string& formula, const ResolvedDefinitions& resolved) {
    using Clock = std::chrono::steady_clock;
    double best = 0;
    for (int round = 0; round < 5; ++round) {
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
        const double ns = std::chrono::duration<double, std::nano>(now - start).count() / count;
        best = round == 0 ? ns : std::min(best, ns);
    }
    return best;
}

} // namespace

int main() {
    const norvique::LoadedDefinitions loaded = norvique::definitions_from_text(
        norvique::default_definitions_content(), norvique::kDefinitionsFileName);
    const ResolvedDefinitions resolved(loaded);
    const struct {
        const char* formula;
        const char* plain; // the anchor: plain arithmetic of the same shape
    } cases[] = {
        {"200*15%", "200*0,15"},
        {"100*(1+20%)", "100*(1+0,2)"},
        {"TxTVA_TN*100", "0,2*100"},
        {"Calcul_TTC[100;TxTVA_TN]", "100*(1+0,2)"},
    };
    std::printf("%-26s %9s  %-14s %9s  %s\n", "formula", "ns", "anchor", "ns", "ratio");
    for (const auto& c : cases) {
        if (!evaluate(c.formula, resolved) || !evaluate(c.plain, resolved)) {
            std::printf("%-26s no result\n", c.formula);
            return 1;
        }
        const double ns = nanoseconds(c.formula, resolved);
        const double anchor = nanoseconds(c.plain, resolved);
        std::printf("%-26s %9.1f  %-14s %9.1f  %5.2f\n", c.formula, ns, c.plain, anchor,
                    ns / anchor);
    }
    return 0;
}
