// One evaluation of a typed formula, as "Evaluer" runs it.

#include <string>

#include "bench_support.h"
#include "definitions_file.h"
#include "number.h"

namespace norvique::bench {
namespace {

void BM_ShortFormulaNoDefinitions(benchmark::State& state) {
    const DefinitionsLoader loader = no_definitions_loader();
    constexpr std::string_view formula = "1,5+2,5*3";
    if (!check_result(state, formula, loader)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate_formula(formula, loader));
    }
}
BENCHMARK(BM_ShortFormulaNoDefinitions);

// The default definitions file, read from disk at each evaluation.
void BM_CallWithDefaultFile(benchmark::State& state) {
    const ScratchFolder folder;
    const DefinitionsLoader loader =
        file_loader(folder.write_definitions(default_definitions_content()));
    constexpr std::string_view formula = "Calcul_TTC[100;TxTVA_TN]";
    if (!check_result(state, formula, loader)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate_formula(formula, loader));
    }
}
BENCHMARK(BM_CallWithDefaultFile);

// A pasted formula of one megabyte: 1+1+...+1.
void BM_MegabyteSum(benchmark::State& state) {
    const DefinitionsLoader loader = no_definitions_loader();
    std::string formula = "1";
    while (formula.size() < (1u << 20)) {
        formula += "+1";
    }
    if (!check_result(state, formula, loader)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate_formula(formula, loader));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * formula.size()));
}
BENCHMARK(BM_MegabyteSum)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
