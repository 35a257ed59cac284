// The window's "Evaluer" without the window: CalculatorSession::evaluate_expression on "1+2"
// beside a definitions file of N lines, either chained variables (V2=V1+1, ...) or
// functions only (F2[x]=x+2, ...). The file stays unchanged between evaluations.
// The counter "x_default" is the ratio to the same evaluation beside the default six-line
// file (BM_SessionDefaultFile, timed once more on its own for the ratio).

#include <chrono>
#include <cstdint>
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

// A session in a scratch folder of its own, beside a definitions file of `content`.
class BenchSession {
public:
    explicit BenchSession(const std::string& content)
        : definitions_(folder_.write_definitions(content)),
          session_(desktop_, {definitions_, definitions_.parent_path() / "JOURNALISATION.TXT",
                              definitions_.parent_path() / "MEMOIRE.TXT"}) {
        session_.set_logging(false);
    }
    CalculatorSession& session() { return session_; }
    const std::filesystem::path& definitions() const { return definitions_; }

private:
    ScratchFolder folder_;
    std::filesystem::path definitions_;
    QuietDesktop desktop_;
    CalculatorSession session_;
};

bool gives_result(benchmark::State& state, CalculatorSession& session) {
    session.evaluate_expression("1+2", CommandOrigin::keyboard);
    if (!session.view().label_text.starts_with("Résultat : ")) {
        state.SkipWithError(("no result: " + session.view().label_text).c_str());
        return false;
    }
    return true;
}

// Seconds per "1+2" beside the default file: the anchor of every ratio, timed once.
double default_file_seconds() {
    static const double seconds = [] {
        BenchSession bench(default_file());
        using Clock = std::chrono::steady_clock;
        int count = 0;
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        while (now - start < std::chrono::milliseconds(300)) {
            benchmark::DoNotOptimize(
                bench.session().evaluate_expression("1+2", CommandOrigin::keyboard));
            ++count;
            now = Clock::now();
        }
        return std::chrono::duration<double>(now - start).count() / count;
    }();
    return seconds;
}

void run_session(benchmark::State& state, const std::string& content) {
    const double anchor = default_file_seconds();
    BenchSession bench(content);
    CalculatorSession& session = bench.session();
    if (!gives_result(state, session)) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.evaluate_expression("1+2", CommandOrigin::keyboard));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Wall time per iteration over the anchor's.
    state.counters["x_default"] = seconds / static_cast<double>(state.iterations()) / anchor;
}

void BM_SessionDefaultFile(benchmark::State& state) {
    run_session(state, default_file());
}
BENCHMARK(BM_SessionDefaultFile)->Unit(benchmark::kMicrosecond);

void BM_SessionChainedVariables(benchmark::State& state) {
    run_session(state, chained_variables(state.range(0)));
}
BENCHMARK(BM_SessionChainedVariables)
    ->Arg(kSeriesLines[0])
    ->Arg(kSeriesLines[1])
    ->Arg(kSeriesLines[2])
    ->Unit(benchmark::kMicrosecond);

void BM_SessionFunctionsOnly(benchmark::State& state) {
    run_session(state, functions_only(state.range(0)));
}
BENCHMARK(BM_SessionFunctionsOnly)
    ->Arg(kSeriesLines[0])
    ->Arg(kSeriesLines[1])
    ->Arg(kSeriesLines[2])
    ->Unit(benchmark::kMicrosecond);

// What the window pays when the folder changes (a journal entry appended, another file
// written) while the lists and slots follow their files: the session looks and, nothing of
// its two files having changed, reads nothing.
void BM_SessionFollowNothingNew(benchmark::State& state) {
    BenchSession bench(functions_only(state.range(0)));
    CalculatorSession& session = bench.session();
    (void)session.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.follow_files());
    }
}
BENCHMARK(BM_SessionFollowNothingNew)->Arg(kSeriesLines[2])->Unit(benchmark::kMicrosecond);

// The dearest look: the definitions file rewritten with what it held, read again and
// compared with the lists shown, which are then left as they are.
void BM_SessionFollowSameContentAgain(benchmark::State& state) {
    const std::string content = functions_only(state.range(0));
    BenchSession bench(content);
    CalculatorSession& session = bench.session();
    (void)session.start();
    const std::filesystem::path path = bench.definitions();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
        state.ResumeTiming();
        const std::uint64_t lists_version = session.view().lists_version;
        (void)session.follow_files();
        if (session.view().lists_version != lists_version) {
            state.SkipWithError("the same entries were taken anew");
            return;
        }
    }
}
BENCHMARK(BM_SessionFollowSameContentAgain)
    ->Arg(kSeriesLines[0])
    ->Arg(kSeriesLines[2])
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
