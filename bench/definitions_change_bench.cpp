// The first evaluation after the definitions file changed, through the cache as the window
// and norvique-eval use it: the file is rewritten (untimed), then one load reads it,
// resolves it and evaluates one formula, the definitions read before being let go. Beside
// each file, a comments-only file of as many lines and as many bytes ("' " then the same
// line less its first two bytes), whose reading is the floor of the per-line work.
// Counters:
//   us_per_line   the time of one such evaluation over the lines of the file
//   x_comments    that time over the same beside the comments-only file of that size
//   bytes_line    the heap the cache holds after the load, less the file's own bytes, over
//                 the lines (the comments-only file holds next to nothing)
// The change is to the last line's value or to the first line's (".../0" and ".../1" at the
// end of the name).
// Targets at 100k lines: at most 30 ms after any change, 16 ms after one near the end, at
// most 60 bytes a line.
// BM_LetGoOfDefinitions: what freeing the definitions of such a file costs.

#include <malloc.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "bench_support.h"
#include "definitions_cache.h"
#include "definitions_file.h"

namespace norvique::bench {
namespace {

// The same lines as comments, of the same lengths.
std::string as_comments(const std::string& content) {
    std::string out;
    out.reserve(content.size());
    std::size_t begin = 0;
    while (begin < content.size()) {
        std::size_t end = content.find('\n', begin);
        end = end == std::string::npos ? content.size() : end + 1;
        const std::size_t size = end - begin;
        out.append("' ");
        out.append(content, begin + std::min<std::size_t>(2, size),
                   size - std::min<std::size_t>(2, size));
        begin = end;
    }
    return out;
}

// Where the change is: resolving runs in file order, so what stands before a change near
// the end may be kept, where a change of the first line leaves nothing to keep.
enum class ChangeAt { last_line, first_line };

// The same file with its first or last line's value changed or not ("+0" after it), so
// that each round reads anew and gives the same results.
std::string with_line_changed(const std::string& content, int round, ChangeAt at) {
    std::string out = content;
    if (round % 2 == 0 || out.empty()) {
        return out;
    }
    const std::size_t end = at == ChangeAt::last_line ? out.size() - 1 : out.find('\n');
    out.insert(end == std::string::npos ? out.size() : end, "+0");
    return out;
}

// The heap in use, the blocks of their own mapping (the big arrays) included.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Measured {
    double seconds = 0;
    double bytes = 0;
};

// Evaluates `formula` once after each change of the file; the time of each such first
// evaluation, and the heap held afterwards.
Measured first_evaluations(benchmark::State& state, const std::string& content,
                           const std::string& formula, ChangeAt at) {
    const ScratchFolder folder;
    const std::filesystem::path path = folder.write_definitions(with_line_changed(content, 0, at));
    DefinitionsCache cache(path);
    int round = 0;
    double total = 0;
    double bytes = 0;
    long rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        const std::string changed = with_line_changed(content, round, at);
        folder.write_definitions(changed);
        const std::size_t heap_before = heap_in_use();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const ResolvedDefinitions& resolved = cache.resolved();
        const DefinitionsSource source([&]() -> const ResolvedDefinitions& { return resolved; });
        const EvaluationOutcome outcome = evaluate_formula(formula, source);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        if (outcome.kind != OutcomeKind::result) {
            state.SkipWithError(("no result: " + outcome.message).c_str());
            break;
        }
        // What the previous definitions held was freed during the load: the heap now
        // against before it, plus what those held, is what the new ones hold.
        bytes += static_cast<double>(heap_in_use()) - static_cast<double>(heap_before);
        ++rounds;
        state.ResumeTiming();
    }
    if (rounds == 0) {
        return {};
    }
    return {total / static_cast<double>(rounds), bytes / static_cast<double>(rounds)};
}

// What the comments-only file of each size costs, measured once per size and shape.
std::map<std::tuple<int, long, int>, double>& comments_seconds() {
    static std::map<std::tuple<int, long, int>, double> seconds;
    return seconds;
}

void BM_FirstEvaluationAfterChange(benchmark::State& state) {
    const auto shape = static_cast<FileShape>(state.range(0));
    const long lines = state.range(1);
    const bool comments = state.range(2) != 0;
    const auto at = static_cast<ChangeAt>(state.range(3));
    const std::string definitions = definitions_of(shape, lines);
    const std::string content = comments ? as_comments(definitions) : definitions;
    // Appended piece by piece: g++ 12 warns wrongly on "V" + std::to_string(lines).
    std::string formula = "1+2";
    if (!comments) {
        formula = shape == FileShape::chained_variables ? "V" : "F";
        formula.append(std::to_string(lines));
        formula.append(shape == FileShape::chained_variables ? "+1" : "[2]");
    }
    const Measured measured = first_evaluations(state, content, formula, at);
    state.SetLabel(std::string(shape_name(shape)) + (comments ? ", as comments" : "") +
                   (at == ChangeAt::first_line ? ", first line changed" : ", last line changed"));
    state.counters["us_per_line"] = measured.seconds * 1e6 / static_cast<double>(lines);
    state.counters["ms"] = measured.seconds * 1e3;
    // The previous definitions are let go during the load, so the heap grows by the new
    // ones less the old ones: the same file but for its last line, so about nothing. The
    // held memory is therefore taken from a cache made afresh.
    {
        const ScratchFolder folder;
        const std::filesystem::path path = folder.write_definitions(content);
        const std::size_t before = heap_in_use();
        DefinitionsCache cache(path);
        cache.resolved();
        const double held = static_cast<double>(heap_in_use()) - static_cast<double>(before) -
                            static_cast<double>(content.size());
        state.counters["bytes_line"] = held / static_cast<double>(lines);
    }
    if (comments) {
        comments_seconds()[{static_cast<int>(shape), lines, static_cast<int>(at)}] =
            measured.seconds;
    } else if (const auto it =
                   comments_seconds().find({static_cast<int>(shape), lines, static_cast<int>(at)});
               it != comments_seconds().end() && it->second > 0) {
        state.counters["x_comments"] = measured.seconds / it->second;
    }
}

void series(benchmark::internal::Benchmark* b) {
    for (const int shape : {static_cast<int>(FileShape::chained_variables),
                            static_cast<int>(FileShape::functions_only)}) {
        for (const long lines : kSeriesLines) {
            for (const int at : {0, 1}) {
                b->Args({shape, lines, 1, at}); // the comments first: the ratio needs them
                b->Args({shape, lines, 0, at});
            }
        }
    }
}
BENCHMARK(BM_FirstEvaluationAfterChange)
    ->Apply(series)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Letting go of the definitions of a file and what was resolved from them, as a load after
// a change does with the ones before, and as a program does at its end.
void BM_LetGoOfDefinitions(benchmark::State& state) {
    const auto shape = static_cast<FileShape>(state.range(0));
    const long lines = state.range(1);
    const std::string content = definitions_of(shape, lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedDefinitions>(definitions_from_text(content, "V"));
        auto resolved = std::make_unique<ResolvedDefinitions>(*loaded);
        if (resolved->failure()) {
            state.SkipWithError(resolved->failure()->description.c_str());
            break;
        }
        state.ResumeTiming();
        resolved.reset();
        loaded.reset();
    }
    state.SetLabel(std::string(shape_name(shape)));
}
// A fixed count of rounds: each is made untimed at the cost of a whole load, and what is
// timed may be far shorter than that.
BENCHMARK(BM_LetGoOfDefinitions)
    ->Args({static_cast<int>(FileShape::chained_variables), 100'000})
    ->Args({static_cast<int>(FileShape::functions_only), 100'000})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
