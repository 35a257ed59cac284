// norvique-eval beside a definitions file of 1k, 10k and 100k lines (chained variables or
// functions only), against the same runs beside the default file. Each round runs the real
// program four times in its own scratch folder, the file unchanged all along: one formula
// "1+2" and kManyFormulas of them, beside the default file and beside the measured one,
// alternated. Every output line must be the same result label, the same beside every file.
//
// The time shown is the cost of one more formula in a run:
//   (time of kManyFormulas formulas - time of one) / (kManyFormulas - 1),
// so the start-up and the first reading of the file, paid once per run, drop out.
// Counters:
//   x_default        that time over the same beside the default file (same rounds)
//   first_ms         a whole run of one formula: start-up, the first reading, one line
//   first_x_default  first_ms over the same beside the default file
// The CPU column is this driver's own time, not the program's. The figures to read are the
// medians over the repetitions.
// Target: at most 0.01 ms (10 us) per formula at 100k lines.
//
//   norvique_cli_bench [--benchmark_filter=...]

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "definitions_files.h"

#ifndef NORVIQUE_EVAL_PROGRAM
#error "NORVIQUE_EVAL_PROGRAM names the norvique-eval to measure"
#endif

namespace norvique::bench {
namespace {

constexpr long kManyFormulas = 500'000;

using Clock = std::chrono::steady_clock;

// Runs norvique-eval in `folder` with `input` as its standard input and `output` as its
// standard output; gives the wall time of the whole run, or nothing when it failed.
std::optional<double> run_program(const std::filesystem::path& folder,
                                  const std::filesystem::path& input,
                                  const std::filesystem::path& output) {
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 ||
            ::dup2(out, 1) < 0) {
            ::_exit(127);
        }
        ::execl(NORVIQUE_EVAL_PROGRAM, NORVIQUE_EVAL_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return seconds;
}

// The output holds `lines` lines, each `expected`.
bool output_is(const std::filesystem::path& output, long lines, const std::string& expected) {
    std::ifstream in(output, std::ios::binary);
    std::string line;
    long count = 0;
    while (std::getline(in, line)) {
        if (line != expected) {
            return false;
        }
        ++count;
    }
    return count == lines;
}

// The inputs, written once: one formula, and kManyFormulas of them.
class Inputs {
public:
    Inputs() : one_(folder_.write_file("one.txt", "1+2\n")) {
        std::string many;
        many.reserve(static_cast<std::size_t>(kManyFormulas) * 4);
        for (long i = 0; i < kManyFormulas; ++i) {
            many.append("1+2\n");
        }
        many_ = folder_.write_file("many.txt", many);
    }
    const std::filesystem::path& one() const { return one_; }
    const std::filesystem::path& many() const { return many_; }

private:
    ScratchFolder folder_;
    std::filesystem::path one_;
    std::filesystem::path many_;
};

const Inputs& inputs() {
    static const Inputs made;
    return made;
}

// One file in a folder of its own, and its runs.
class Subject {
public:
    explicit Subject(const std::string& content) { folder_.write_definitions(content); }

    struct Times {
        double one = 0;
        double per_formula = 0;
    };

    // Both runs; nothing when a run failed or gave other lines than `expected`.
    std::optional<Times> measure(const std::string& expected) const {
        const Inputs& in = inputs();
        const std::filesystem::path output = folder_.path() / "out.txt";
        const std::optional<double> one = run_program(folder_.path(), in.one(), output);
        if (!one || !output_is(output, 1, expected)) {
            return std::nullopt;
        }
        const std::optional<double> many = run_program(folder_.path(), in.many(), output);
        if (!many || !output_is(output, kManyFormulas, expected)) {
            return std::nullopt;
        }
        return Times{*one, (*many - *one) / static_cast<double>(kManyFormulas - 1)};
    }

    // The line that one formula gives here.
    std::string first_line() const {
        const std::filesystem::path output = folder_.path() / "out.txt";
        if (!run_program(folder_.path(), inputs().one(), output)) {
            return {};
        }
        std::ifstream in(output, std::ios::binary);
        std::string line;
        std::getline(in, line);
        return line;
    }

private:
    ScratchFolder folder_;
};

const Subject& default_subject() {
    static const Subject subject(default_file());
    return subject;
}

// The label "1+2" gives beside the default file, which every file must give too.
const std::string& expected_line() {
    static const std::string line = default_subject().first_line();
    return line;
}

void run_series(benchmark::State& state, const std::string& content) {
    const std::string& expected = expected_line();
    if (!expected.starts_with("Résultat : ")) {
        state.SkipWithError(("beside the default file, \"1+2\" gives: " + expected).c_str());
        return;
    }
    const Subject subject(content);
    const Subject& anchor = default_subject();
    double one = 0;
    double per_formula = 0;
    double anchor_one = 0;
    double anchor_per_formula = 0;
    bool anchor_first = true;
    for (auto _ : state) {
        std::optional<Subject::Times> measured;
        std::optional<Subject::Times> anchored;
        if (anchor_first) {
            anchored = anchor.measure(expected);
            measured = subject.measure(expected);
        } else {
            measured = subject.measure(expected);
            anchored = anchor.measure(expected);
        }
        anchor_first = !anchor_first;
        if (!measured || !anchored) {
            state.SkipWithError(("a run failed or gave other lines than " + expected).c_str());
            return;
        }
        state.SetIterationTime(measured->per_formula);
        one += measured->one;
        per_formula += measured->per_formula;
        anchor_one += anchored->one;
        anchor_per_formula += anchored->per_formula;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["x_default"] = per_formula / anchor_per_formula;
    state.counters["first_ms"] = one / rounds * 1e3;
    state.counters["first_x_default"] = one / anchor_one;
}

void BM_CliDefaultFile(benchmark::State& state) {
    run_series(state, default_file());
}

void BM_CliChainedVariables(benchmark::State& state) {
    run_series(state, chained_variables(state.range(0)));
}

void BM_CliFunctionsOnly(benchmark::State& state) {
    run_series(state, functions_only(state.range(0)));
}

// Two rounds per repetition, one with the anchor first and one with it last.
void series_settings(benchmark::internal::Benchmark* b) {
    b->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime();
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_CliDefaultFile)->Apply(series_settings);
BENCHMARK(BM_CliChainedVariables)
    ->Arg(kSeriesLines[0])
    ->Arg(kSeriesLines[1])
    ->Arg(kSeriesLines[2])
    ->Apply(series_settings);
BENCHMARK(BM_CliFunctionsOnly)
    ->Arg(kSeriesLines[0])
    ->Arg(kSeriesLines[1])
    ->Arg(kSeriesLines[2])
    ->Apply(series_settings);

} // namespace
} // namespace norvique::bench
