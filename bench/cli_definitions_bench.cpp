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
//   instr            user-space instructions of one more formula, counted the same way
//                    (where the processor's counter can be read: perf_event_paranoid <= 2)
//   instr_x_default  instr over the same beside the default file: the figure that the
//                    load of a shared machine does not move
// The CPU column is this driver's own time, not the program's. The figures to read are the
// medians over the repetitions.
// Target: at most 0.01 ms (10 us) per formula at 100k lines.
//
//   norvique_cli_bench [--benchmark_filter=...]

#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// The user-space instructions of process `child` from its next exec on, counted by the
// processor; -1 where this machine gives no such counter.
int open_instruction_counter(pid_t child) {
    perf_event_attr attr{};
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.enable_on_exec = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.inherit = 1;
    return static_cast<int>(::syscall(SYS_perf_event_open, &attr, child, -1, -1, 0));
}

struct RunCost {
    double seconds = 0;
    std::optional<double> instructions;
};

// Runs norvique-eval in `folder` with `input` as its standard input and `output` as its
// standard output; gives the wall time and the instructions of the whole run, or nothing
// when it failed. The child waits for its counter before it starts the program.
std::optional<RunCost> run_program(const std::filesystem::path& folder,
                                   const std::filesystem::path& input,
                                   const std::filesystem::path& output) {
    int go[2];
    if (::pipe(go) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(go[0]);
        ::close(go[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(go[1]);
        char ready = 0;
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 ||
            ::dup2(out, 1) < 0 || ::read(go[0], &ready, 1) < 0) {
            ::_exit(127);
        }
        ::execl(NORVIQUE_EVAL_PROGRAM, NORVIQUE_EVAL_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(go[0]);
    const int counter = open_instruction_counter(child);
    const Clock::time_point start = Clock::now();
    ::close(go[1]); // the child goes on
    int status = 0;
    const bool waited = ::waitpid(child, &status, 0) == child;
    RunCost cost;
    cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t instructions = 0;
    if (counter >= 0) {
        if (::read(counter, &instructions, sizeof(instructions)) ==
            static_cast<ssize_t>(sizeof(instructions))) {
            cost.instructions = static_cast<double>(instructions);
        }
        ::close(counter);
    }
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return cost;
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
        std::optional<double> instructions_per_formula;
    };

    // Both runs; nothing when a run failed or gave other lines than `expected`.
    std::optional<Times> measure(const std::string& expected) const {
        const Inputs& in = inputs();
        const std::filesystem::path output = folder_.path() / "out.txt";
        const std::optional<RunCost> one = run_program(folder_.path(), in.one(), output);
        if (!one || !output_is(output, 1, expected)) {
            return std::nullopt;
        }
        const std::optional<RunCost> many = run_program(folder_.path(), in.many(), output);
        if (!many || !output_is(output, kManyFormulas, expected)) {
            return std::nullopt;
        }
        const auto per_formula = [](double many_cost, double one_cost) {
            return (many_cost - one_cost) / static_cast<double>(kManyFormulas - 1);
        };
        Times times{one->seconds, per_formula(many->seconds, one->seconds), std::nullopt};
        if (one->instructions && many->instructions) {
            times.instructions_per_formula = per_formula(*many->instructions, *one->instructions);
        }
        return times;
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
    double instructions = 0;
    double anchor_instructions = 0;
    bool counted = true;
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
        counted =
            counted && measured->instructions_per_formula && anchored->instructions_per_formula;
        if (counted) {
            instructions += *measured->instructions_per_formula;
            anchor_instructions += *anchored->instructions_per_formula;
        }
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["x_default"] = per_formula / anchor_per_formula;
    state.counters["first_ms"] = one / rounds * 1e3;
    state.counters["first_x_default"] = one / anchor_one;
    if (counted) {
        state.counters["instr"] = instructions / rounds;
        state.counters["instr_x_default"] = instructions / anchor_instructions;
    }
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
