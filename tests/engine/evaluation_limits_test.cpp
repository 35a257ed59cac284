// The limits of one evaluation: what hostile sizes of formula and definitions get, and
// the memory they may take.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "plain_arithmetic.h"

namespace norvique {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false; // the sanitizer's shadow and quarantine
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

constexpr std::int64_t kMegabyte = 1 << 20;

#ifdef _WIN32
// No fork here: `run` in this process, from its resident size before to its highest
// resident size after. That peak never goes down, so the figure is an upper bound: a case
// can only be blamed for more than it took, never for less.
std::int64_t peak_memory_of(const std::function<void()>& run) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) == 0) {
        return -1;
    }
    const auto before = static_cast<std::int64_t>(counters.WorkingSetSize);
    run();
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) == 0) {
        return -1;
    }
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize) - before;
}
#else
long resident_peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak memory, in bytes, that `run` adds to a child process: its highest resident size
// less the size it had when it started; -1 when the child did not end normally.
std::int64_t peak_memory_of(const std::function<void()>& run) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const long before = resident_peak_kilobytes();
        run();
        const std::int64_t added = (resident_peak_kilobytes() - before) * std::int64_t{1024};
        const bool written = write(pipe_ends[1], &added, sizeof added) == sizeof added;
        _exit(written ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::int64_t added = -1;
    if (child < 0 || read(pipe_ends[0], &added, sizeof added) != sizeof added) {
        added = -1;
    }
    close(pipe_ends[0]);
    int status = 0;
    if (child > 0 &&
        (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        added = -1;
    }
    return added;
}
#endif

// The pieces one after the other (the operator + chains of std::string make g++ 12 warn).
std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) {
        out.append(piece);
    }
    return out;
}

DefinitionsLoader loader_of(const Definitions& definitions) {
    return [&definitions]() { return LoadedDefinitions(definitions); };
}

// `count` variables V0, V1, ... each of the value 10**1000000 (a million and one digits).
Definitions big_powers(int count) {
    Definitions definitions;
    for (int k = 0; k < count; ++k) {
        definitions.variables.set(cat({"V", std::to_string(k)}), "10**1000000");
    }
    return definitions;
}

// `count` variables W0, W1, ... each of its own number as value.
Definitions numbered_variables(std::size_t count) {
    Definitions definitions;
    for (std::size_t k = 0; k < count; ++k) {
        definitions.variables.set(cat({"W", std::to_string(k)}), std::to_string(k));
    }
    return definitions;
}

// "1+1+...+1" of at least `bytes` bytes.
std::string long_sum(std::size_t bytes) {
    std::string sum = "1";
    sum.reserve(bytes + 2);
    while (sum.size() < bytes) {
        sum += "+1";
    }
    return sum;
}

std::string value_text(const EvaluationOutcome& outcome) {
    return outcome.value ? to_canonical_text(*outcome.value) : cat({"(", outcome.message, ")"});
}

const std::string kTooMuchWork = "Erreur : Calcul trop volumineux";

// Resolving this many of big_powers takes nearly all of the budget (each takes its 3.3
// million bits, and the last one needed room for 4 million), one less leaves a little more.
constexpr int kBigPowersInBudget = 29;

TEST(EvaluationLimits, BigValuesBecomeTextOnlyWhereTheirNameIsUsed) {
    const Definitions few = big_powers(4);
    const Definitions all_of_budget = big_powers(kBigPowersInBudget);
    const Definitions one_less = big_powers(kBigPowersInBudget - 1);
    const std::string million_zeros(1'000'000, '0');
    struct Case {
        const char* what;
        const Definitions& definitions;
        std::string field;
        std::string expected; // a value's text, or a message in brackets
    };
    const Case cases[] = {
        {"unused values cost no text", all_of_budget, "1+1", "2"},
        {"used values give what they always gave", few, "V3-V3+1", "1"},
        {"a value as it is", few, "V3+1", cat({"1", million_zeros.substr(1), "1"})},
        {"too big a product", few, "V1*V1", "(Erreur : Nombre trop grand)"},
        // The resolution has left the budget almost empty: the text of a million digits
        // is more work than what is left, whether made or read back.
        {"no work left to read the value", all_of_budget, "V3-V3+1", cat({"(", kTooMuchWork, ")"})},
        {"no work left to make the text", one_less, "V3+1", cat({"(", kTooMuchWork, ")"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(value_text(evaluate_formula(c.field, loader_of(c.definitions))), c.expected);
    }
}

// A call's big value is made into text for the formula, which costs as a variable's text
// does: after a resolving that took half of the budget, that text no longer fits.
TEST(EvaluationLimits, ACallsBigValueIsPaidForAsText) {
    Definitions definitions;
    definitions.functions.set("F", {{"x"}, "x"});
    const std::string call = "F[2^3999990]*0";
    EXPECT_EQ(value_text(evaluate_formula(call, loader_of(definitions))), "0");
    std::string half = "(2^3999990";
    // Each term: the work of its power, and a pass over it for the sum.
    for (std::uint64_t spent = 4'000'000; spent < WorkBudget{}.integer_bits / 2;
         spent += 4'000'000 + 4'000'000 / kLinearWorkShare) {
        half += "+2^3999990";
    }
    definitions.variables.set("Nul", half + ")*0");
    const EvaluationOutcome stopped = evaluate_formula(call, loader_of(definitions));
    EXPECT_EQ(stopped.message, kTooMuchWork);
    EXPECT_EQ(value_text(evaluate_formula("2^3999990*0", loader_of(definitions))), "0");
}

// Inputs of a few kilobytes that once took many seconds: hundreds of names of one first
// byte over a long run of it, and ninety remainders of big powers, which the plain way
// runs out of budget on and hands on to the general way.
TEST(EvaluationLimits, FewKilobytesOfHostileInputEndWithTheirOutcome) {
    Definitions names;
    std::string formula(24000, 'x');
    std::vector<std::string> three_letters;
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            three_letters.push_back({'x', a, b});
            names.variables.set(three_letters.back(), "1");
        }
    }
    for (std::size_t length = 1; length <= 300; ++length) {
        names.variables.set(std::string("x").append(length, 'q'), "1");
    }
    for (auto name = three_letters.rbegin(); name != three_letters.rend(); ++name) {
        formula += *name;
    }
    const EvaluationOutcome substituted = evaluate_formula(formula, loader_of(names));
    EXPECT_EQ(substituted.error_kind, ErrorKind::syntax_error);
    // "xxx" is a name: the run of 24,000 "x" becomes 8,000 "1", and the message quotes
    // what was typed.
    EXPECT_EQ(substituted.message.rfind(cat({"Erreur : Opérateur manquant entre « ",
                                             std::string(40, 'x'), "… » et « xzxxzw"}),
                                        0),
              0u)
        << substituted.message;

    std::string remainders = "(3^2520000)\\(3^840000)";
    for (int i = 1; i < 90; ++i) {
        remainders += "+(3^2520000)\\(3^840000)";
    }
    const Definitions empty;
    const LoadedDefinitions none{empty};
    const ResolvedDefinitions resolved(none);
    DefinitionsSource source([&resolved]() -> const ResolvedDefinitions& { return resolved; });
    const PlainAttempt attempt = attempt_plain_arithmetic(remainders, resolved);
    ASSERT_FALSE(attempt.value.has_value());
    ASSERT_TRUE(attempt.budget_left.has_value());
    source.start_with(*attempt.budget_left);
    for (const EvaluationOutcome& outcome :
         {evaluate_formula(remainders, source), evaluate_formula(remainders, loader_of(empty))}) {
        EXPECT_EQ(outcome.message, kTooMuchWork);
        EXPECT_EQ(outcome.error_kind, ErrorKind::overflow);
    }
}

TEST(EvaluationLimits, BigUnusedValuesTakeNoMemoryAsText) {
    if (!kMemoryIsMeasurable) {
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    }
    const Definitions definitions = big_powers(kBigPowersInBudget);
    // The integers take some 12 MB; as many texts of a million digits would add 29 MB.
    const std::int64_t added = peak_memory_of([&] {
        if (value_text(evaluate_formula("1+1", loader_of(definitions))) != "2") {
            _exit(1);
        }
    });
    ASSERT_GE(added, 0) << "the evaluation did not give 2";
    EXPECT_LT(added, 30 * kMegabyte);
}

TEST(EvaluationLimits, AFormulaAboveTheSizeLimitIsRefusedBeforeAnyWork) {
    bool loaded = false;
    const DefinitionsLoader watched = [&loaded] {
        loaded = true;
        return LoadedDefinitions(Definitions{});
    };
    const EvaluationOutcome refused = evaluate_formula(long_sum(kMaxFormulaBytes + 1), watched);
    EXPECT_EQ(refused.kind, OutcomeKind::failure);
    EXPECT_EQ(refused.message, "Erreur : Formule trop longue : plus de 4 Mo");
    EXPECT_EQ(refused.error_kind, ErrorKind::overflow);
    EXPECT_FALSE(loaded);
    // Blanks count too: the whole field is the formula's size.
    const std::string padded = cat({std::string(kMaxFormulaBytes, ' '), "1+1"});
    EXPECT_EQ(evaluate_formula(padded, watched).message, refused.message);

    std::string at_limit = long_sum(kMaxFormulaBytes - 2);
    at_limit.resize(kMaxFormulaBytes - 1); // ends with a "1" whatever the rounding
    if (at_limit.back() == '+') {
        at_limit.pop_back();
    }
    const EvaluationOutcome accepted = evaluate_formula(at_limit, watched);
    EXPECT_EQ(value_text(accepted), std::to_string((at_limit.size() + 1) / 2));
}

TEST(EvaluationLimits, TextForTheEvaluatorIsCountedOverTheWholeEvaluation) {
    Definitions definitions;
    definitions.functions.set("F", {{"x"}, "x+x+x+x"});
    definitions.functions.set("G", {{"x"}, "x"});
    definitions.functions.set("H", {{"x"}, "x+x+x"});
    const DefinitionsLoader load = loader_of(definitions);
    const std::string sum = long_sum(3u << 20); // four times over the limit, once within
    EXPECT_EQ(value_text(evaluate_formula(cat({"G[", sum, "]"}), load)),
              std::to_string((sum.size() + 1) / 2));
    const std::string message_in = "Calcul trop long : plus de 8 Mo de texte à calculer";
    EXPECT_EQ(evaluate_formula(cat({"F[", sum, "]"}), load).message,
              cat({"Erreur : Erreur dans la fonction F: ", message_in}));
    // Each call of H reads 3 MB: the third one goes past the limit.
    const std::string part = long_sum(1u << 20);
    EXPECT_EQ(value_text(evaluate_formula(cat({"H[", part, "]+H[", part, "+1]"}), load)),
              std::to_string(3 * (part.size() + 1) + 3));
    EXPECT_EQ(
        evaluate_formula(cat({"H[", part, "]+H[", part, "+1]+H[", part, "+2]"}), load).message,
        cat({"Erreur : Erreur dans la fonction H: ", message_in}));
}

TEST(EvaluationLimits, TooManyVariablesAreRefusedAsAWhole) {
    const Definitions at_limit = numbered_variables(kMaxVariables);
    EXPECT_EQ(value_text(evaluate_formula("W99999-W1", loader_of(at_limit))), "99998");
    const Definitions above = numbered_variables(kMaxVariables + 1);
    const EvaluationOutcome refused = evaluate_formula("1+1", loader_of(above));
    EXPECT_EQ(refused.message, "Erreur : Trop de variables : plus de 100 000 à calculer");
    EXPECT_EQ(refused.error_kind, ErrorKind::definition_error);
}

// A long formula takes a few bytes of memory for each of its bytes, the plain way and the
// general way (a blank at its end keeps it from the plain way): no step of it is kept.
TEST(EvaluationLimits, ALongFormulaTakesFewBytesOfMemoryPerByte) {
    if (!kMemoryIsMeasurable) {
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    }
    const std::string plain = long_sum(kMaxFormulaBytes - 2);
    const std::string general = cat({plain, " "});
    for (const std::string* formula : {&plain, &general}) {
        SCOPED_TRACE(formula->size());
        const std::int64_t added = peak_memory_of([formula] {
            if (value_text(evaluate_formula(*formula, loader_of(Definitions{}))) != "2097152") {
                _exit(1);
            }
        });
        ASSERT_GE(added, 0) << "the evaluation did not give its result";
        EXPECT_LT(added, 8 * static_cast<std::int64_t>(formula->size()))
            << added / kMegabyte << " MB";
    }
}

// Big integers cost what GMP takes to compute them: a product by small factors, or a sum,
// is a pass over its big operand, so a factorial of ten thousand and thousands of big
// terms give their result; repeated passes over the biggest integer are still bounded.
TEST(EvaluationLimits, BigIntegersCostTheirWorkNotTheirSize) {
    const auto product_up_to = [](int n) {
        std::string text = "1";
        for (int k = 2; k <= n; ++k) {
            text += cat({"*", std::to_string(k)});
        }
        return text;
    };
    mpz_class factorial;
    mpz_fac_ui(factorial.get_mpz_t(), 10'000);
    const std::string term = cat({"+", product_up_to(200)});
    std::string sum = "0";
    for (int i = 0; i < 2'000; ++i) {
        sum += term;
    }
    mpz_class terms;
    mpz_fac_ui(terms.get_mpz_t(), 200);
    terms *= 2'000;
    std::string passes = "2^3999990";
    for (int i = 0; i < 30'000; ++i) {
        passes += "*1";
    }
    const struct {
        const char* what;
        std::string formula;
        std::string expected; // a value's text, or a message in brackets
    } cases[] = {
        {"a factorial of ten thousand", product_up_to(10'000), factorial.get_str()},
        {"two thousand factorials", sum, terms.get_str()},
        {"a big power times 1, thirty thousand times", passes, cat({"(", kTooMuchWork, ")"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(value_text(evaluate_formula(c.formula, loader_of(Definitions{}))), c.expected);
    }
}

// No input makes one evaluation take more than about half a gigabyte.
TEST(EvaluationLimits, HostileSizesStayWithinTheMemoryLimit) {
    if (!kMemoryIsMeasurable) {
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    }
    constexpr std::int64_t kLimit = 512 * kMegabyte;
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a formula of 20 MB",
         [] {
             const std::string formula = long_sum(20u << 20);
             evaluate_formula(formula, loader_of(Definitions{}));
         }},
        {"the largest formula accepted",
         [] { evaluate_formula(long_sum(kMaxFormulaBytes - 2), loader_of(Definitions{})); }},
        {"a substitution up to the text limit",
         [] {
             Definitions definitions;
             definitions.functions.set("F", {{"x"}, "x+x"});
             const std::string sum = long_sum((kMaxEvaluatedBytes >> 1) - 4);
             evaluate_formula(cat({"F[", sum, "]"}), loader_of(definitions));
         }},
        {"a million variables",
         [] {
             const Definitions definitions = numbered_variables(1'000'000);
             evaluate_formula("1+W7", loader_of(definitions));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t added = peak_memory_of(c.run);
        ASSERT_GE(added, 0);
        EXPECT_LT(added, kLimit) << added / kMegabyte << " MB";
    }
}

} // namespace
} // namespace norvique
