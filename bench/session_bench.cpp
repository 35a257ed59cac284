// The window's "Evaluer" without the window: CalculatorSession::evaluate_expression on "1+2"
// beside a definitions file of N lines, either chained variables (V2=V1+1, ...) or
// functions only (F2[x]=x+2, ...). The file stays unchanged between evaluations.

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "calculator_session.h"

namespace norvique::bench {
namespace {

class QuietDesktop : public Desktop {
public:
    void set_keep_above(bool) override {}
    bool run_and_wait(const std::vector<std::string>&) override { return false; }
};

std::string chained_variables(long count) {
    std::string content = "V1=1\n";
    for (long i = 2; i <= count; ++i) {
        content.append("V").append(std::to_string(i)).append("=V");
        content.append(std::to_string(i - 1)).append("+1\n");
    }
    return content;
}

std::string functions_only(long count) {
    std::string content;
    for (long i = 1; i <= count; ++i) {
        content.append("F").append(std::to_string(i)).append("[x]=x+");
        content.append(std::to_string(i)).append("\n");
    }
    return content;
}

void run_session(benchmark::State& state, const std::string& content) {
    const ScratchFolder folder;
    const std::filesystem::path definitions = folder.write_definitions(content);
    const std::filesystem::path there = definitions.parent_path();
    QuietDesktop desktop;
    CalculatorSession session(desktop, {definitions, there / "JOURNALISATION.TXT",
                                        there / "MEMOIRE.TXT"});
    session.set_logging(false);
    session.evaluate_expression("1+2");
    if (!session.view().label_text.starts_with("Résultat : ")) {
        state.SkipWithError(("no result: " + session.view().label_text).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.evaluate_expression("1+2"));
    }
}

void BM_SessionChainedVariables(benchmark::State& state) {
    run_session(state, chained_variables(state.range(0)));
}
BENCHMARK(BM_SessionChainedVariables)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

void BM_SessionFunctionsOnly(benchmark::State& state) {
    run_session(state, functions_only(state.range(0)));
}
BENCHMARK(BM_SessionFunctionsOnly)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
