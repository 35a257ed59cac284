// A definitions file of N variables, each using the one before: V1=1, V2=V1+1, ...
// Every variable is resolved at every evaluation, so this is the cost of a large file.
// Also the window's two lists read from a file of N lines, as at start-up, and what the
// cache costs an evaluation when the file has not changed.

#include <string>

#include "bench_support.h"
#include "definitions_cache.h"
#include "definitions_file.h"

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

// 29 variables of a million digits each (as many as the work budget lets one evaluation
// compute) that the formula does not use: their values are computed at every evaluation,
// but never written out as text.
void BM_UnusedBigValues(benchmark::State& state) {
    std::string content;
    for (int k = 0; k < 29; ++k) {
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

// The window's lists from a file of N lines, half variables and half functions, as the
// window reads them at start-up and after each edit.
void BM_ListsFromFile(benchmark::State& state) {
    const long count = state.range(0);
    std::string content;
    for (long i = 1; i <= count / 2; ++i) {
        content.append("V").append(std::to_string(i)).append("=").append(std::to_string(i));
        content.append("*2\nF").append(std::to_string(i)).append("[x]=x+");
        content.append(std::to_string(i)).append("\n");
    }
    const ScratchFolder folder;
    const std::filesystem::path path = folder.write_definitions(content);
    const DefinitionLists lists = load_definition_lists(path);
    if (lists.variables.size() != static_cast<std::size_t>(count / 2) ||
        lists.functions.size() != static_cast<std::size_t>(count / 2)) {
        state.SkipWithError("the lists do not hold every entry");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(load_definition_lists(path));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ListsFromFile)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A load of the cache when the file has not changed since it was read: the change watch's
// look at its events and at the file's inode, size and times, and no read. This is what
// every evaluation pays for the definitions once the file has been read.
void BM_CacheLoadOfAnUnchangedFile(benchmark::State& state) {
    const ScratchFolder folder;
    DefinitionsCache cache(folder.write_definitions(default_file()));
    cache.current();
    if (!cache.current() || cache.reads() != 1) {
        state.SkipWithError("the file does not load, or is read again unchanged");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(&cache.current());
    }
    if (cache.reads() != 1) {
        state.SkipWithError("the unchanged file was read again");
    }
}
BENCHMARK(BM_CacheLoadOfAnUnchangedFile);

} // namespace
} // namespace norvique::bench
