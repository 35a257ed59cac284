// The cost of one evaluation per byte of formula, from 10 bytes to 4 megabytes, as the
// session evaluates a field (the plain way when it applies, else the general way), and
// the memory one evaluation takes per byte of formula. Prints each size's cost per byte
// as a ratio to the 10-byte formula's: flat is the aim.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "evaluation.h"
#include "plain_arithmetic.h"

namespace {

using norvique::DefinitionsSource;
using norvique::EvaluationOutcome;
using norvique::LoadedDefinitions;
using norvique::ResolvedDefinitions;

// "1+1+...+1" of about `bytes` bytes; `general`: with a blank at its end, which keeps it
// from the plain way.
std::string sum_of_ones(std::size_t bytes, bool general) {
    std::string formula = "1";
    formula.reserve(bytes + 1); // no growth to raise the peak of memory_per_byte
    while (formula.size() + 2 <= bytes) {
        formula += "+1";
    }
    if (general) {
        formula += ' ';
    }
    return formula;
}

bool evaluate(const std::string& formula, const ResolvedDefinitions& resolved) {
    if (norvique::attempt_plain_arithmetic(formula, resolved).value) {
        return true;
    }
    const DefinitionsSource source(
        [&resolved]() -> const ResolvedDefinitions& { return resolved; });
    const EvaluationOutcome outcome = norvique::evaluate_formula(formula, source);
    return outcome.kind == norvique::OutcomeKind::result;
}

// Nanoseconds per byte, over at least a fifth of a second of evaluations.
double nanoseconds_per_byte(const std::string& formula, const ResolvedDefinitions& resolved) {
    using Clock = std::chrono::steady_clock;
    std::size_t rounds = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(200) || rounds < 3) {
        evaluate(formula, resolved);
        ++rounds;
        now = Clock::now();
    }
    const double ns = std::chrono::duration<double, std::nano>(now - start).count();
    return ns / static_cast<double>(rounds) / static_cast<double>(formula.size());
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes of memory that one evaluation adds to the peak, per byte of formula, measured in
// a child process so that no evaluation before it has raised the peak.
double memory_per_byte(std::size_t bytes, bool general) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const LoadedDefinitions loaded{norvique::Definitions{}};
        const ResolvedDefinitions resolved(loaded);
        const std::string formula = sum_of_ones(bytes, general);
        const long before = peak_kilobytes();
        evaluate(formula, resolved);
        const double per_byte =
            static_cast<double>(peak_kilobytes() - before) * 1024.0 / static_cast<double>(bytes);
        (void)!write(pipe_ends[1], &per_byte, sizeof per_byte);
        _exit(0);
    }
    close(pipe_ends[1]);
    double per_byte = -1;
    if (read(pipe_ends[0], &per_byte, sizeof per_byte) != sizeof per_byte) {
        per_byte = -1;
    }
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return per_byte;
}

void print_series(const ResolvedDefinitions& resolved, bool general) {
    const std::vector<std::size_t> sizes = {10,     100,     1000,      4000,
                                            10'000, 100'000, 1'000'000, 4'000'000};
    // Measured first, while this process is still small: a child starts with its peak.
    std::vector<double> memory;
    for (const std::size_t bytes : sizes) {
        memory.push_back(bytes >= 100'000 ? memory_per_byte(bytes, general) : -1);
    }
    std::printf("%s way\n", general ? "general" : "plain");
    std::printf("%10s %10s %13s %14s\n", "bytes", "ns/byte", "ratio to 10 B", "memory B/byte");
    double anchor = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string formula = sum_of_ones(sizes[i], general);
        if (!evaluate(formula, resolved)) {
            std::printf("%10zu no result\n", sizes[i]);
            return;
        }
        const double ns = nanoseconds_per_byte(formula, resolved);
        if (anchor == 0) {
            anchor = ns;
        }
        std::printf("%10zu %10.2f %13.2f", formula.size(), ns, ns / anchor);
        if (memory[i] >= 0) {
            std::printf(" %14.2f\n", memory[i]);
        } else {
            std::printf(" %14s\n", "-");
        }
    }
}

} // namespace

int main() {
    const LoadedDefinitions loaded{norvique::Definitions{}};
    const ResolvedDefinitions resolved(loaded);
    print_series(resolved, false);
    print_series(resolved, true);
    return 0;
}
