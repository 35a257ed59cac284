// "Evaluer" on two inputs of a few kilobytes built to make one evaluation slow, through
// the session as the window runs it (definitions cache, plain way, then general way):
// - hundreds of names of one first byte and many lengths (xaa ... xzz, xq, xqq, ...,
//   each =1) over a formula of 24,000 "x" followed by the three-letter names;
// - ninety remainders of big powers, (3^2520000)\(3^840000) joined by "+", which end
//   with "Calcul trop volumineux".

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calculator_session.h"
#include "definitions_files.h"

namespace norvique::bench {
namespace {

class QuietDesktop : public Desktop {
public:
    void set_keep_above(bool) override {}
    bool run_and_wait(const std::vector<std::string>&) override { return false; }
};

class BenchSession {
public:
    explicit BenchSession(const std::string& content)
        : definitions_(folder_.write_definitions(content)),
          session_(desktop_, {definitions_, definitions_.parent_path() / "JOURNALISATION.TXT",
                              definitions_.parent_path() / "MEMOIRE.TXT"}) {
        session_.set_logging(false);
    }
    CalculatorSession& session() { return session_; }

private:
    ScratchFolder folder_;
    std::filesystem::path definitions_;
    QuietDesktop desktop_;
    CalculatorSession session_;
};

void evaluate_each_time(benchmark::State& state, const std::string& definitions,
                        const std::string& formula, const std::string& label_start) {
    BenchSession bench(definitions);
    CalculatorSession& session = bench.session();
    session.evaluate_expression(formula, CommandOrigin::keyboard);
    if (!session.view().label_text.starts_with(label_start)) {
        state.SkipWithError(("another outcome: " + session.view().label_text).c_str());
        return;
    }
    for (auto _ : state) {
        session.evaluate_expression(formula, CommandOrigin::keyboard);
        benchmark::DoNotOptimize(session.view().label_text);
    }
}

void BM_ManyNamesOfOneFirstByte(benchmark::State& state) {
    std::string definitions;
    std::vector<std::string> three_letters;
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            three_letters.push_back({'x', a, b});
            definitions += three_letters.back() + "=1\n";
        }
    }
    for (std::size_t length = 1; length <= 300; ++length) {
        definitions += std::string("x").append(length, 'q').append("=1\n");
    }
    std::string formula(24000, 'x');
    for (auto name = three_letters.rbegin(); name != three_letters.rend(); ++name) {
        formula += *name;
    }
    evaluate_each_time(state, definitions, formula, "Erreur : Opérateur manquant");
}
BENCHMARK(BM_ManyNamesOfOneFirstByte)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NinetyBigRemainders(benchmark::State& state) {
    std::string formula = "(3^2520000)\\(3^840000)";
    for (int i = 1; i < 90; ++i) {
        formula += "+(3^2520000)\\(3^840000)";
    }
    evaluate_each_time(state, "", formula, "Erreur : Calcul trop volumineux");
}
BENCHMARK(BM_NinetyBigRemainders)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace norvique::bench
