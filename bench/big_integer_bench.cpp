// A large exact power and its decimal text, next to GMP doing the same work directly.

#include <gmp.h>

#include <cstring>

#include <string>

#include "bench_support.h"
#include "number.h"

namespace norvique::bench {
namespace {

constexpr unsigned long kExponent = 1'000'000;

void BM_PowerFormulaAndText(benchmark::State& state) {
    const DefinitionsLoader loader = no_definitions_loader();
    const std::string formula = "2**" + std::to_string(kExponent);
    if (!check_result(state, formula, loader)) {
        return;
    }
    for (auto _ : state) {
        const EvaluationOutcome outcome = evaluate_formula(formula, loader);
        benchmark::DoNotOptimize(to_canonical_text(*outcome.value));
    }
}
BENCHMARK(BM_PowerFormulaAndText)->Unit(benchmark::kMillisecond);

void BM_GmpPowerAndText(benchmark::State& state) {
    for (auto _ : state) {
        mpz_t base;
        mpz_t power;
        mpz_init_set_ui(base, 2);
        mpz_init(power);
        mpz_pow_ui(power, base, kExponent);
        char* text = mpz_get_str(nullptr, 10, power);
        benchmark::DoNotOptimize(text);
        void (*free_function)(void*, std::size_t);
        mp_get_memory_functions(nullptr, nullptr, &free_function);
        free_function(text, std::strlen(text) + 1);
        mpz_clear(power);
        mpz_clear(base);
    }
}
BENCHMARK(BM_GmpPowerAndText)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace norvique::bench
