// A definitions file of N variables, each using the one before: V1=1, V2=V1+1, ...
// Every variable is resolved at every evaluation, so this is the cost of a large file.

#include <string>

#include "bench_support.h"

namespace norvique::bench {
namespace {

void BM_ChainedVariables(benchmark::State& state) {
    const long count = state.range(0);
    const ScratchFolder folder;
    const DefinitionsLoader loader =
        file_loader(folder.write_definitions(chained_variables(count)));
    const std::string formula = std::string("V").append(std::to_string(count));
    if (!check_result(state, formula, loader)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate_formula(formula, loader));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ChainedVariables)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// 120 variables of a million digits each that the formula does not use: their values are
// computed at every evaluation, but never written out as text.
void BM_UnusedBigValues(benchmark::State& state) {
    std::string content;
    for (int k = 0; k < 120; ++k) {
        content.append("V").append(std::to_string(k)).append("=10**1000000\n");
    }
    const ScratchFolder folder;
    const DefinitionsLoader loader = file_loader(folder.write_definitions(content));
    if (!check_result(state, "1+1", loader)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate_formula("1+1", loader));
    }
}
BENCHMARK(BM_UnusedBigValues)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
