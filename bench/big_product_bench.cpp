// Big products and sums that the work budget must let through, and hostile ones that it
// must stop, each timed through evaluate_formula. The first ones print their ratio to GMP
// doing the same multiplications and additions directly; the hostile ones print their
// time against the one second that an evaluation may take.

#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "evaluation.h"

namespace {

using norvique::EvaluationOutcome;

// Milliseconds per run, over at least half a second of runs.
double milliseconds(const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    int rounds = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(500) || rounds < 3) {
        run();
        ++rounds;
        now = Clock::now();
    }
    return std::chrono::duration<double, std::milli>(now - start).count() / rounds;
}

std::string product_up_to(int n) {
    std::string text = "1";
    for (int k = 2; k <= n; ++k) {
        text.append("*").append(std::to_string(k));
    }
    return text;
}

mpz_class gmp_product_up_to(int n) {
    mpz_class product = 1;
    for (int k = 2; k <= n; ++k) {
        product *= k;
    }
    return product;
}

EvaluationOutcome evaluate(const std::string& formula) {
    const norvique::LoadedDefinitions none{norvique::Definitions{}};
    return norvique::evaluate_formula(
        formula, norvique::DefinitionsSource(
                     [&none]() -> const norvique::LoadedDefinitions& { return none; }));
}

void compare(const char* what, const std::string& formula, const std::function<void()>& gmp) {
    const EvaluationOutcome outcome = evaluate(formula);
    if (outcome.kind != norvique::OutcomeKind::result) {
        std::printf("%-34s no result: %s\n", what, outcome.message.c_str());
        return;
    }
    const double ours = milliseconds([&] { evaluate(formula); });
    const double theirs = milliseconds(gmp);
    std::printf("%-34s %9.2f ms   GMP %9.2f ms   ratio %5.2f\n", what, ours, theirs, ours / theirs);
}

void hostile(const char* what, const std::string& formula) {
    const auto start = std::chrono::steady_clock::now();
    const EvaluationOutcome outcome = evaluate(formula);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-34s %9.2f ms   of 1000 ms   %s\n", what, ms,
                outcome.kind == norvique::OutcomeKind::result ? "result" : outcome.message.c_str());
}

} // namespace

int main() {
    compare("1*2*...*10000", product_up_to(10'000), [] { gmp_product_up_to(10'000); });
    std::string sum = "0";
    const std::string term = std::string("+").append(product_up_to(200));
    for (int i = 0; i < 2'000; ++i) {
        sum += term;
    }
    compare("2000 terms 1*2*...*200", sum, [] {
        mpz_class total = 0;
        for (int i = 0; i < 2'000; ++i) {
            total += gmp_product_up_to(200);
        }
    });
    std::string passes = "2^3999990";
    for (int i = 0; i < 30'000; ++i) {
        passes += "*1";
    }
    hostile("2^3999990*1*1*... (60 KB)", passes);
    std::string squares = "2^3999990";
    for (int i = 0; i < 5'000; ++i) {
        squares += "+2^3999990";
    }
    hostile("2^3999990+2^3999990+... (60 KB)", squares);
    std::string nested = "3^2520000";
    for (int i = 0; i < 5'000; ++i) {
        nested += "+(3^2520000";
    }
    hostile("3^2520000+(3^2520000+(... (60 KB)", nested + std::string(5'000, ')'));
    return 0;
}
