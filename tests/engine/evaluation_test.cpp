// The evaluation of a formula with variables and functions into an outcome.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "plain_arithmetic.h"
#include "plain_way_agreement.h"
#include "written_definitions.h"

namespace norvique {
namespace {

// What the file holds when the user has not changed it.
Definitions default_definitions() {
    // The order of the variables matters: TxTVA_TR uses TxTVA_TN, which stands above it, and so
    // resolves to 0.2/2 = 0.1. FonctionB calls FonctionA, which gives the tests a nested call:
    // FonctionB[3] is 3^2+10 = 19.
    return definitions_of({{"TxTVA_TN", "20%"}, {"TxTVA_TR", "TxTVA_TN/2"}},
                          {{"Calcul_TTC", {"Base", "Taux"}, "Base*(1+Taux)"},
                           {"FonctionA", {"x"}, "x^2"},
                           {"FonctionB", {"y"}, "FonctionA[y]+10"}});
}

// The loader keeps its own copy, so it can be built from a temporary and outlive the argument.
// Each call hands out a fresh copy, so one evaluation cannot change what the next one loads.
DefinitionsLoader loader_of(Definitions definitions) {
    return [definitions]() { return Expected<Definitions, std::string>(definitions); };
}

// An outcome as the window sees it: its kind, then the value's canonical text for a
// result, or else the message (a prefix when `whole` is false).
struct Case {
    std::string field;
    OutcomeKind kind;
    std::string text;
    // Set to false where only the beginning of the message matters to the test, such as which
    // definition failed; the rest of the message is then free to change.
    bool whole = true;
};

// The kinds are compared by name so that a failed test prints words instead of numbers. The value
// is compared as canonical text, which tells a real from an integer: "4.0" is not "4".
void expect_outcome(const EvaluationOutcome& outcome, const Case& c) {
    EXPECT_EQ(outcome_kind_name(outcome.kind), outcome_kind_name(c.kind));
    if (c.kind == OutcomeKind::result) {
        // ASSERT leaves this helper at once, before the line below would read an empty optional;
        // the caller goes on with its next case.
        ASSERT_TRUE(outcome.value.has_value()) << outcome.message;
        EXPECT_EQ(to_canonical_text(*outcome.value), c.text);
    } else if (c.whole) {
        EXPECT_EQ(outcome.message, c.text);
    } else {
        // substr from position 0 is valid for any message, even an empty one; a message shorter
        // than the expected prefix simply compares unequal.
        EXPECT_EQ(outcome.message.substr(0, c.text.size()), c.text) << outcome.message;
    }
    // Checked both ways: a failure must carry an error kind, and a result, a refused formula or a
    // division by zero must not.
    EXPECT_EQ(outcome.error_kind.has_value(), c.kind == OutcomeKind::failure);
}

void expect_outcomes(const Definitions& definitions, const std::vector<Case>& cases) {
    const DefinitionsLoader load = loader_of(definitions);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        expect_outcome(evaluate_formula(c.field, load), c);
    }
}

// Short names for the tables below, where nearly every row holds one of the two.
constexpr auto result = OutcomeKind::result;
constexpr auto failure = OutcomeKind::failure;

// With a loader that always fails, the message shows how far an evaluation went. The first four
// formulas are refused without the file being read; only "1+1" gets as far as the loader's error.
// "(20%5" has two faults and reports its parentheses, so that check comes before the one on
// percentages.
TEST(EvaluateFormula, ChecksComeBeforeEverything) {
    // The loader fails: only an evaluation that gets past the checks reads it.
    const DefinitionsLoader broken = [] {
        return Expected<Definitions, std::string>(std::string("Fichier illisible"));
    };
    const std::vector<Case> cases = {
        {" \n\t\u00a0\r\n", OutcomeKind::empty_formula, "Formule non renseignée"},
        {"(1+2", OutcomeKind::parenthesis_error, "Erreur : Problème de parenthèses ou syntaxe"},
        {"(20%5", OutcomeKind::parenthesis_error, "Erreur : Problème de parenthèses ou syntaxe"},
        {"20%5", OutcomeKind::percent_misuse,
         "Erreur : Un chiffre ne peut pas suivre immédiatement le signe % : %5"},
        {"1+1", failure, "Erreur : Fichier illisible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        expect_outcome(evaluate_formula(c.field, broken), c);
    }
    const EvaluationOutcome failed = evaluate_formula("1+1", broken);
    EXPECT_EQ(failed.error_kind, ErrorKind::definition_error);
    EXPECT_EQ(failed.formula, "1+1");
    EXPECT_EQ(evaluate_formula("  ", broken).formula, "");
    const EvaluationOutcome unbalanced = evaluate_formula("\n ((1),5", broken);
    // The formula kept in the outcome has lost its outer blanks and has a point for its comma. The
    // offset below counts in this text: the first "(" is the one left open and stands at 0, though
    // it was typed at 2, after a line break and a space.
    EXPECT_EQ(unbalanced.formula, "((1).5");
    EXPECT_EQ(unbalanced.error_offsets, std::vector<std::size_t>{0});
}

// The expected texts also fix the type of the value: "2^10" stays an integer, "1024", while
// anything that passes through a percentage or a decimal is a real, hence "30.0" and "120.0".
TEST(EvaluateFormula, DefaultDefinitions) {
    // Arguments are put into a function's formula as text, without parentheses, so precedence
    // applies across them. FonctionA[-3] becomes -3^2 = -9, FonctionA[2^3] becomes 2^3^2 = 2^9 =
    // 512, and Calcul_TTC[100+1;0,2] becomes 100+1*(1+0.2) = 101.2. FonctionA[7\4] is 7 modulo
    // 4^2, which is 7. Adding parentheses around arguments would change all of these.
    expect_outcomes(
        default_definitions(),
        {
            {"  1,5+2,5 \n", result, "4.0"},
            {"20%*150", result, "30.0"},
            {"7\\2", result, "1"},
            {"7 % 2", result, "1"},
            {"2^10", result, "1024"},
            {"2^-1", result, "0.5"},
            {"-2^2", result, "-4"},
            {"FonctionB[3]", result, "19"},
            {"Calcul_TTC[100;TxTVA_TN]", result, "120.0"},
            {"Calcul_TTC[100+1;0,2]", result, "101.2"},
            {"Calcul_TTC[100; 0.2]", result, "120.0"},
            {"FonctionA[-3]", result, "-9"},
            {"FonctionA[2^3]", result, "512"},
            {"1000*TxTVA_TR", result, "100.0"},
            {"FonctionA[2]+FonctionA[2]", result, "8"},
            {"FonctionA[1/0]", failure, "Erreur : Erreur dans la fonction FonctionA: ", false},
            {"FonctionB[3;4]", failure,
             "Erreur : Nombre d'arguments incorrect pour la fonction FonctionB"},
            {"FonctionC[1]", failure, "Erreur : Fonction non définie : FonctionC"},
            {"2FonctionA[3]", failure, "Erreur : Fonction non définie : 2FonctionA"},
            {"FonctionA[FonctionA[2]]", failure,
             "Erreur : Erreur dans la fonction FonctionA: ", false},
            {"100*TxTVA_TN%", failure, "Erreur : ", false},
            {"x+1", failure, "Erreur : ", false},
            // "\" is the remainder sign inside arguments too: never a percentage.
            {"Calcul_TTC[7\\2;0.2]", result, "1.2"},
            {"FonctionA[7\\4]", result, "7"},
            {"20%\\3", result, "0.2"},
        });
}

// The kind follows where the error arose: a division by zero inside a function is a definition
// error, not a division by zero of the formula. The last check shows that the outcome keeps the
// percentage as typed and not its value 0.2.
TEST(EvaluateFormula, FailureKeepsTheEvaluatorsKind) {
    const DefinitionsLoader load = loader_of(default_definitions());
    EXPECT_EQ(evaluate_formula("x+1", load).error_kind, ErrorKind::unknown_name);
    EXPECT_EQ(evaluate_formula("2*", load).error_kind, ErrorKind::syntax_error);
    EXPECT_EQ(evaluate_formula("FonctionA[1/0]", load).error_kind, ErrorKind::definition_error);
    EXPECT_EQ(evaluate_formula("20%*150", load).formula, "20%*150");
}

// Each group brings its own small table to pin one effect of replacing names and calls as text.
// Variables are resolved even when the formula uses none, so "1+1" can fail because of a variable;
// "(1" does not, since the parentheses are checked before.
TEST(EvaluateFormula, OwnDefinitions) {
    struct Group {
        const char* what;
        Definitions definitions;
        // The order of calls within a formula matters. In "A[1]+XA[1]" the text "A[1]" is replaced
        // first, also inside "XA[1]", which leaves "4+X4" and fails; in "XA[1]+A[1]" the longer
        // call goes first and gives 1+4 = 5.
        std::vector<Case> cases;
    };
    // Replacement is by text and covers every occurrence: "A[0]B[3]+1B[3]" becomes "73+13", which
    // is 86, and never calls "1B". "A[1][5]" becomes "7[5]", itself a call of the function "7".
    // Remainders inside definitions go from left to right: W[8\5] is 8\5\3, so 3\3, so 0. An empty
    // name is skipped, since an empty text would match everywhere.
    const Group groups[] = {
        {"remainder after substitution",
         definitions_of({{"X", "5"}, {"Y", "3"}}, {}),
         {{"X%Y", result, "2"}}},
        {"a call text inside another",
         definitions_of({}, {{"A", {"x"}, "x*4"}, {"XA", {"x"}, "x"}}),
         {{"A[1]+XA[1]", failure, "Erreur : ", false}, {"XA[1]+A[1]", result, "5"}}},
        {"a variable using one below it",
         definitions_of({{"A", "B+1"}, {"B", "2"}}, {}),
         {{"1+1", failure, "Erreur : Erreur dans la variable A: ", false},
          {"(1", OutcomeKind::parenthesis_error, "Erreur : Problème de parenthèses ou syntaxe"}}},
        {"a nested call of an undefined function",
         definitions_of({}, {{"FonctionB", {"y"}, "FonctionX[y]+10"}}),
         {{"FonctionB[3]", failure,
           "Erreur : Erreur dans la fonction FonctionB: Fonction non définie : FonctionX"}}},
        {"calls replaced one after the other",
         definitions_of(
             {}, {{"A", {"x"}, "7"}, {"B", {"x"}, "x"}, {"7", {"x"}, "x"}, {"1B", {"x"}, "100"}}),
         {{"A[1][5]+7[5]", result, "10"},
          {"A[1]+B[A[1]]", failure, "Erreur : Erreur dans la fonction B: ", false},
          {"B[2]+B[2]*B[3]", result, "8"},
          {"A[0]B[3]+1B[3]", result, "86"}}},
        {"a one-letter name",
         definitions_of({{"n", "5"}}, {{"FonctionA", {"x"}, "x^2"}}),
         {{"FonctionA[2]", failure, "Erreur : Fonction non définie : Fo5ctio5A"}}},
        {"an infinite value",
         definitions_of({{"Grand", "1e308*10"}}, {}),
         {{"1+1", result, "2"}, {"Grand", failure, "Erreur : ", false}}},
        {"a parameter inside a name",
         definitions_of({}, {{"F", {"a"}, "a*Taux"}}),
         {{"F[3]", failure, "Erreur : Erreur dans la fonction F: ", false}}},
        {"a division by zero inside a variable",
         definitions_of({{"Z", "1/0"}}, {}),
         {{"2", failure, "Erreur : Erreur dans la variable Z: ", false}}},
        {"empty names are never substituted",
         definitions_of({{"", "5"}}, {{"F", {""}, "7"}, {"G", {"x", ""}, "x+1"}}),
         {{"1+1", result, "2"},
          {"F[]", result, "7"},
          {"F[1]", result, "7"},
          {"G[2;3]", result, "3"}}},
        {"the remainder sign in definitions",
         definitions_of({{"R", "7\\2"}, {"P", "20%\\3"}},
                        {{"M", {"a"}, "a\\3"}, {"Q", {"a"}, "a%"}, {"W", {"a"}, "M[a]"}}),
         {{"R", result, "1"},
          {"P", result, "0.2"},
          {"M[7]", result, "1"},
          {"M[20%]", result, "0.2"},
          {"Q[20]", result, "0.2"},
          {"W[8\\5]", result, "0"},
          {"M[7\\3]", result, "1"}}},
        {"a later definition wins, in its first place",
         definitions_of({{"T", "5,5%"}, {"U", "T*2"}, {"T", "TxTVA"}}, {}),
         {{"U", failure, "Erreur : Erreur dans la variable T: ", false}}},
    };
    // Every group is evaluated through its own loader, and the trace names the group first, then
    // expect_outcomes adds the formula.
    for (const Group& group : groups) {
        SCOPED_TRACE(group.what);
        expect_outcomes(group.definitions, group.cases);
    }
}

// Each variable adds 1 to the one before, so the last of the 10,000 is worth 9,999 and the formula
// gives 19,998. The chain has to be resolved from top to bottom; a resolver that called itself for
// each variable would go 10,000 levels deep.
TEST(EvaluateFormula, LongChainOfVariables) {
    Definitions definitions;
    constexpr int count = 10'000;
    auto name = [](int i) {
        char buffer[16];
        // The numbers are padded to five digits so that no name lies inside another; unpadded,
        // "v1" would also be replaced inside "v10". The buffer is wide enough for "v", five digits
        // and the final zero, seven bytes in all.
        std::snprintf(buffer, sizeof buffer, "v%05d", i);
        return std::string(buffer);
    };
    definitions.variables.set(name(0), "0");
    for (int i = 1; i < count; ++i) {
        definitions.variables.set(name(i), name(i - 1) + "+1");
    }
    const EvaluationOutcome outcome =
        evaluate_formula(name(count - 1) + "*2", loader_of(definitions));
    ASSERT_EQ(outcome.kind, OutcomeKind::result) << outcome.message;
    EXPECT_EQ(to_canonical_text(*outcome.value), std::to_string(2 * (count - 1)));
}

// The bound is written out as 64 here, so changing kMaxCallDepth also means changing this text.
const std::string kTooDeep = "Erreur : Appels de fonctions trop imbriqués (plus de 64 niveaux) : ";

TEST(EvaluateFormula, EndsEveryRunawayDefinition) {
    // Forty functions that each call the next one twice, so D1[0] would need 2^40 calls of D41,
    // about a million million. The chain is only 41 deep, under the bound of 64, so depth cannot
    // stop it and the count of calls has to. The two calls have different arguments, x and x+1, so
    // one replacement of text cannot serve for both.
    std::vector<Function> doubling;
    for (int level = 1; level <= 40; ++level) {
        std::string name = "D";
        name += std::to_string(level);
        std::string next = "D";
        next += std::to_string(level + 1);
        std::string formula = next;
        formula += "[x]+";
        formula += next;
        formula += "[x+1]";
        doubling.push_back({name, {"x"}, formula});
    }
    doubling.push_back({"D41", {"x"}, "x"});
    struct Group {
        const char* what;
        Definitions definitions;
        Case c;
    };
    // Each row runs into one bound before the others. Calls that repeat stop at the depth, with
    // the function's name in the message. In "S[xx]" the argument doubles at every level, 1, 11,
    // 1111 and so on: it would hold 2^20 characters, over a million, after 20 levels, so the
    // amount of text stops it. The mutual call checks only the prefix, leaving open which of F and
    // G is named.
    const Group groups[] = {
        {"a self call",
         definitions_of({}, {{"F", {"x"}, "F[x]"}}),
         {"F[1]", failure, kTooDeep + "F"}},
        {"a self call that doubles",
         definitions_of({}, {{"F", {"x"}, "F[x]+F[x]"}}),
         {"1+F[1]", failure, kTooDeep + "F"}},
        {"a mutual call",
         definitions_of({}, {{"F", {"x"}, "G[x]"}, {"G", {"x"}, "F[x]"}}),
         {"G[1]", failure, kTooDeep, false}},
        {"calls doubling at each level",
         definitions_of({}, doubling),
         {"D1[0]", failure, "Erreur : Calcul trop long : trop d'appels de fonctions"}},
        {"an argument doubled at each level",
         definitions_of({}, {{"S", {"x"}, "S[xx]"}}),
         {"S[1]", failure,
          "Erreur : Calcul trop long : les substitutions produisent trop de texte"}},
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.what);
        const EvaluationOutcome outcome =
            evaluate_formula(group.c.field, loader_of(group.definitions));
        expect_outcome(outcome, group.c);
        // Whichever bound stops it, the kind is the same, so a caller can treat them all as a
        // faulty definition.
        EXPECT_EQ(outcome.error_kind, ErrorKind::definition_error);
    }
}

// When a division by zero ends a formula, the outcome holds the text that was computed and, for
// each of its characters, the part of the typed formula it came from. This is what allows a fault
// found in the computed text to be shown in the typed one.
TEST(EvaluateFormula, DivisionByZeroMapsTheEvaluatedTextToTheFormula) {
    // A half-open range of the formula, counted in characters and not bytes: in "é+20%/N" the "é"
    // covers 0 to 1 although it takes two bytes.
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    struct DivisionCase {
        std::string field;
        std::string evaluated_text;
        // One range per character of evaluated_text. An empty list marks a formula that must not
        // end as a division by zero.
        std::vector<Span> origin;
    };
    const Definitions definitions =
        definitions_of({{"TxTVA_TN", "20%"}, {"N", "0"}, {"é", "3"}, {"K", "5*2"}, {"1", "0"}},
                       {{"F", {"x"}, "x-2"}});
    // Every character of a replacement maps to the whole of what it replaced. "TxTVA_TN/0" is
    // computed as "0.2/0", where "0", "." and "2" all map to 0-8; in "2^2/0" both stars map to the
    // one "^". In "F[2]+F[2]/F[2]" the three results are alike, but each maps to its own call:
    // 0-4, 5-9 and 10-14.
    const DivisionCase cases[] = {
        {"3/0", "3/0", {{0, 1}, {1, 2}, {2, 3}}},
        {"TxTVA_TN/0", "0.2/0", {{0, 8}, {0, 8}, {0, 8}, {8, 9}, {9, 10}}},
        {"2/F[2]", "2/0", {{0, 1}, {1, 2}, {2, 6}}},
        {"2^2/0", "2**2/0", {{0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {"é+20%/N", "3+0.2/0", {{0, 1}, {1, 2}, {2, 5}, {2, 5}, {2, 5}, {5, 6}, {6, 7}}},
        {"20%/0+é", "0.2/0+3", {{0, 3}, {0, 3}, {0, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
        {"3/0+Ω", "3/0+Ω", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {"F[2]+F[2]/F[2]", "0+0/0", {{0, 4}, {4, 5}, {5, 9}, {9, 10}, {10, 14}}},
        {"5\\0", "5%0", {{0, 1}, {1, 2}, {2, 3}}},
        // "1" is a variable too: replaced inside the value of "K", it maps to "K".
        {"2/ K", "2/ 00", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {3, 4}}},
        {"F[1]*2/F[F]", "0*2/F[F]", {}},
    };
    for (const DivisionCase& c : cases) {
        SCOPED_TRACE(c.field);
        const EvaluationOutcome outcome = evaluate_formula(c.field, loader_of(definitions));
        if (c.origin.empty()) {
            EXPECT_NE(outcome.kind, OutcomeKind::division_by_zero);
            continue;
        }
        ASSERT_EQ(outcome.kind, OutcomeKind::division_by_zero) << outcome.message;
        EXPECT_EQ(outcome.message, "Erreur : Division par zéro détectée");
        EXPECT_EQ(outcome.evaluated_text, c.evaluated_text);
        // Has to be an ASSERT: the loop below indexes evaluated_origin by the expected count, and
        // would read past its end if it were shorter.
        ASSERT_EQ(outcome.evaluated_origin.size(), c.origin.size());
        for (std::size_t i = 0; i < c.origin.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(outcome.evaluated_origin[i].begin, c.origin[i].begin);
            EXPECT_EQ(outcome.evaluated_origin[i].end, c.origin[i].end);
        }
    }
}

TEST(ResolveVariables, ResolvesInTableOrder) {
    // One budget serves both calls of this test, and each takes its work from it; these few small
    // variables leave plenty for the second.
    WorkBudget budget;
    const auto resolved = resolve_variables(default_definitions().variables, budget);
    ASSERT_TRUE(resolved.ok());
    ASSERT_EQ(resolved.value().size(), 2u);
    EXPECT_EQ(resolved.value()[0].first, "TxTVA_TN");
    EXPECT_EQ(resolved.value()[0].second, Number::real(0.2));
    EXPECT_EQ(resolved.value()[1].first, "TxTVA_TR");
    EXPECT_EQ(resolved.value()[1].second, Number::real(0.1));

    // A variable sees only those above it, so "A" finds no value for its own name. It fails like
    // any unknown name, wrapped as an error of the definition, and there is no endless recursion
    // to stop.
    const auto failed = resolve_variables(definitions_of({{"A", "A+1"}}, {}).variables, budget);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, ErrorKind::definition_error);
    // rfind with a start of 0 can match only at the beginning, so this is a test of the prefix;
    // the reason that follows is left out.
    EXPECT_EQ(failed.error().description.rfind("Erreur dans la variable A: ", 0), 0u);
}

TEST(EvaluateFunction, NestsAndStopsAtTheDepthBound) {
    const Definitions definitions = default_definitions();
    WorkBudget budget;
    const auto resolved = resolve_variables(definitions.variables, budget);
    ASSERT_TRUE(resolved.ok());
    // Called directly, without evaluate_formula, so the resolved variables and the budget are
    // passed by hand. The argument goes in as text: "3" gives "FonctionA[3]+10", then 9+10.
    const auto value =
        evaluate_function("FonctionB", {"3"}, definitions.functions, resolved.value(), budget);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), Number::integer(19));
    const auto ttc = evaluate_function("Calcul_TTC", {"100", "TxTVA_TR"}, definitions.functions,
                                       resolved.value(), budget);
    ASSERT_TRUE(ttc.ok());
    // The exact double is expected: 1+0.1 times 100 falls just above 110 in binary, and a result
    // rounded to 110 would fail.
    EXPECT_EQ(ttc.value(), Number::real(110.00000000000001));

    // Starting one level below the bound leaves room for FonctionB alone. Its call of FonctionA
    // reaches kMaxCallDepth and is refused, so the message names FonctionA and not the function
    // first asked for.
    const auto deep = evaluate_function("FonctionB", {"3"}, definitions.functions, resolved.value(),
                                        budget, kMaxCallDepth - 1);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().kind, ErrorKind::definition_error);
    // The description of an error has no "Erreur : " in front; that prefix is nine bytes long,
    // hence the 9.
    EXPECT_EQ(deep.error().description, kTooDeep.substr(9) + "FonctionA");
}

} // namespace
} // namespace norvique

namespace norvique {
namespace {

// Every field of an outcome, as one text to compare.
std::string described(const EvaluationOutcome& outcome) {
    // Appended piece by piece: g++ 12 warns wrongly on "..." + std::string.
    std::string text(outcome_kind_name(outcome.kind));
    // Joining every field lets one comparison catch any difference, such as a moved offset or an
    // integer turned real. A field added to EvaluationOutcome is compared only once it is added
    // here too.
    text.append(" | ").append(outcome.message).append(" | ").append(outcome.formula).append(" | ");
    if (outcome.value) {
        text += to_canonical_text(*outcome.value);
    }
    for (const std::size_t offset : outcome.error_offsets) {
        text.append(" @").append(std::to_string(offset));
    }
    text.append(" | ").append(outcome.evaluated_text).append(" |");
    for (const SourceSpan& span : outcome.evaluated_origin) {
        text.append(" ")
            .append(std::to_string(span.begin))
            .append("-")
            .append(std::to_string(span.end));
    }
    if (outcome.error_kind) {
        // The number serves only to tell two kinds apart within one run; no test expects a given
        // value.
        text.append(" kind ").append(std::to_string(static_cast<int>(*outcome.error_kind)));
    }
    return text;
}

// The work of a term "+2^3999990": its power, and a pass over it for the sum.
constexpr std::uint64_t kBigTermWork = 4'000'000 + 4'000'000 / kLinearWorkShare;

// Resolved definitions kept from one evaluation to the next end every formula as resolving
// anew does, the work the resolving took from the budget included.
TEST(ResolvedDefinitionsKept, EndEveryFormulaAsResolvingAnew) {
    // Sums of `terms` integers of four million bits, times zero: each term takes the work
    // of a power of four million bits, and its sum a pass over them; the value is 0.
    const auto big_sum = [](int terms) {
        // The first term is already in the text, so the loop starts at 1: big_sum(3) is
        // "(2^3999990+2^3999990+2^3999990)*0". The final zero keeps the value tiny while the work
        // remains.
        std::string text = "(2^3999990";
        for (int i = 1; i < terms; ++i) {
            text += "+2^3999990";
        }
        return text + ")*0";
    };
    // How many such terms the integer budget pays for. The three sizes follow from it, so they
    // keep their meaning if the budget changes. With a budget of 40 terms, for instance, resolving
    // takes 30; 21 more make 51 and do not fit, while 5 more make 35 and do.
    const int budget_terms = static_cast<int>(WorkBudget{}.integer_bits / kBigTermWork);
    const int most = budget_terms * 3 / 4; // resolving takes that much
    const int rest = budget_terms / 2 + 1; // fits alone, not after resolving
    const int little = budget_terms / 8;   // fits after resolving
    // "Nul" is worth 0, so using it costs next to nothing; all its cost lies in resolving it,
    // which happens whether or not a formula names it.
    Definitions costly = definitions_of({{"Nul", big_sum(most)}}, {});
    struct Group {
        const char* what;
        LoadedDefinitions loaded;
        std::vector<std::string> formulas;
    };
    const Group groups[] = {
        {"the default file",
         default_definitions(),
         {"1+2", "Calcul_TTC[100;TxTVA_TN]", "FonctionB[3]", "TxTVA_TR*2", "1/(TxTVA_TN-0,2)",
          "FonctionC[1]", "(1", "5%5", "", "TxTVA_TN^400"}},
        {"variables that take most of the calls",
         std::move(costly),
         {"Nul", "Nul+1", big_sum(rest), "1/Nul", big_sum(little)}},
        {"a variable that fails",
         definitions_of({{"A", "B+1"}, {"B", "2"}}, {}),
         {"1+1", "B", "(1", ""}},
        {"a file that does not load",
         LoadedDefinitions(std::string("ligne 3 : trop de « = »")),
         {"1+1", "(1", "   "}},
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.what);
        // Resolved once and then used for every formula of the group, while the other source
        // starts from the loaded definitions. The return types of the two lambdas are spelled out
        // as references: left to be deduced, they would return copies.
        const ResolvedDefinitions kept(group.loaded);
        const DefinitionsSource from_kept([&kept]() -> const ResolvedDefinitions& { return kept; });
        const DefinitionsSource anew(
            [&group]() -> const LoadedDefinitions& { return group.loaded; });
        // The second round would show an evaluation that had changed the kept definitions, for
        // example by taking its work from their budget instead of from a copy.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& formula : group.formulas) {
                SCOPED_TRACE(formula);
                EXPECT_EQ(described(evaluate_formula(formula, from_kept)),
                          described(evaluate_formula(formula, anew)));
            }
        }
    }
    // The budget case above is only a test if resolving does take from the budget.
    const ResolvedDefinitions kept(groups[1].loaded);
    // The second group is the costly one, and it has to stay at index 1. The same formula is
    // evaluated twice: after resolving "Nul" it runs out of budget, and without definitions it
    // succeeds. So the failure can only come from the work of resolving.
    EXPECT_EQ(
        evaluate_formula(big_sum(rest),
                         DefinitionsSource([&]() -> const ResolvedDefinitions& { return kept; }))
            .kind,
        OutcomeKind::failure);
    EXPECT_EQ(evaluate_formula(big_sum(rest), loader_of(Definitions{})).kind, OutcomeKind::result);
}

// The plain way (evaluate_plain_arithmetic) against evaluate_formula: whenever it gives a
// value, the general way gives that value as its result, under definitions that leave
// plain arithmetic alone, that could touch it, that fail or that take the budget; a
// table of edges (commas, "^" beside "*", signs, leading zeros, long numbers, blanks at
// the ends, bytes it refuses) and seeded random texts of its bytes. Where it could not
// differ (short numbers, no blank at either end, definitions that leave it alone) it
// must also be taken whenever the general way gives a result.
TEST(PlainArithmetic, GivesTheGeneralResultOrNothing) {
    // A number of more than 15 characters may be a real that only the general way reads.
    const auto holds_long_number = [](std::string_view text) {
        // The length of the current run of digits, commas and points; any other character resets
        // it. In "100,25*7" it climbs to 6, drops to 0 at the star and ends at 1. Separators count
        // too, so the limit of 15 is one of characters, not of digits.
        std::size_t run = 0;
        for (const char c : text) {
            run = (c >= '0' && c <= '9') || c == ',' || c == '.' ? run + 1 : 0;
            if (run > 15) {
                return true;
            }
        }
        return false;
    };
    const auto big_sum = [](int terms) {
        std::string text = "(2^3999990";
        for (int i = 1; i < terms; ++i) {
            text += "+2^3999990";
        }
        return text + ")*0";
    };
    const int budget_terms = static_cast<int>(WorkBudget{}.integer_bits / kBigTermWork);
    // The texts stand close to where two readers could part ways: 9223372036854775807+1 just
    // leaves the signed 64-bit integers, and 9007199254740993 is 2^53+1, the first integer a
    // double cannot hold. Several are errors on purpose, since the plain way must then give
    // nothing.
    std::vector<std::string> formulas = {
        "1+2",
        "1,5+2",
        "1.5+2",
        "2^10",
        "2^-1",
        "-2^2",
        "2^3^2",
        "(-2)^2",
        "2*^3",
        "2^*3",
        "2**3",
        "2^^3",
        "2***3",
        "7\\2",
        "-7\\2",
        "7\\-2",
        "7\\0",
        "1/0",
        "1/0,0",
        "0,0/0",
        "1,2,3",
        "1,",
        ",5",
        ".5",
        "..5",
        "1..5",
        ",",
        "05",
        "00",
        "0,05",
        "1 2",
        "1 + 2",
        " 1+2",
        "1+2 ",
        "(1",
        "1)",
        "()",
        "(1)(2)",
        "--1",
        "-+-1",
        "+1",
        "1+",
        "*1",
        "",
        " ",
        "1\t+2",
        "1e5",
        "1E5",
        "20%",
        "7 % 2",
        // Percentages: as the rewrite of percentages reads them, or left to it.
        "200*15%",
        "100*(1+20%)",
        "1,1%",
        "0,7%",
        "0,001%",
        "0,05%",
        "0%",
        "00%",
        "05%",
        "12.%",
        "12,%",
        ",5%",
        ".5%",
        "5%%",
        "5%%3",
        "7%2",
        "1%5",
        "5%^2",
        "2^5%",
        "5%\\3",
        "-5%",
        "--5%*2",
        "5%(2)",
        "5%,5",
        "20% 5",
        "5 %",
        "(2+3)%",
        "%5",
        "%",
        "99999999999999999%",
        "9999999999999999999%",
        "99999999999999999999%",
        "1234567890123456,5%",
        "123456789012345678901%",
        "10^20%",
        "2^3999990%",
        "x+1",
        "TxTVA_TN",
        "Calcul_TTC[1;2]",
        "2^100",
        "10^30*10^20",
        "152587401859753143019153394704*32699251210829451290",
        "9223372036854775807+1",
        "-9223372036854775808-1",
        "9007199254740993/1",
        "9007199254740993,0",
        "0,1234567890123456789",
        "12345678901234567890,5",
        "123456789012345678901234567890",
        "2^3999990*0",
        big_sum(3),
        // Beyond the budget: the plain way runs out of it, and hands what it left on.
        big_sum(budget_terms + 2),
        big_sum(budget_terms + 2) + "+1+",
        big_sum(budget_terms + 2) + "+1 2",
        "2^3999990/1+" + big_sum(budget_terms + 2),
        "(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)+"
        "(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)+"
        "(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)+(3^2520000)\\(3^840000)",
        "1/3*3",
        "((96,565+179,656)/(781,515+40)-39,7)/50",
        "-0*-3,5",
        "-(0)*-1",
        "0^0",
        "0^-1",
        "(-8)^(1/3)",
        "2^0,5",
        "10^400",
        "-10^400",
        "1\n+2",
        "(1\n+2)",
        "\xc3\xa9",
        "1\\",
    };
    // A fixed seed makes a failure repeatable. The standard defines the sequence of mt19937_64,
    // and the remainder is used in place of a library distribution, whose results may differ
    // between implementations.
    std::mt19937_64 random(20261221);
    // Pieces are joined with nothing between them, so they also form texts not listed here: "1,2"
    // before "7" makes "1,27", and "5" endings before "%" make percentages. Signs and parentheses
    // are listed twice to come up more often.
    const std::vector<std::string> pieces = {
        "0", "7", "12", "05",   "1,5",   "0,25", ",5",  "3.",   "1,2", "999999999999",
        "+", "-", "-",  "*",    "/",     "^",    "\\",  "**",   " ",   "(",
        ")", "(", ")",  "2^64", "10^20", "%",    "15%", "0,5%", "7%"};
    std::vector<std::string> random_formulas;
    for (int i = 0; i < 20000; ++i) {
        std::string formula;
        // From 1 to 10 pieces, none of them empty, so a random formula always has a first and a
        // last character; the check further down that calls front() and back() relies on it.
        const auto count = 1 + random() % 10;
        for (std::uint64_t k = 0; k < count; ++k) {
            formula += pieces[random() % pieces.size()];
        }
        random_formulas.push_back(formula);
    }

    Definitions costly = definitions_of({{"Nul", big_sum(budget_terms * 3 / 4)}}, {});
    struct Group {
        const char* what;
        LoadedDefinitions loaded;
        bool leave_plain; // the plain way may be taken
    };
    // The plain way is barred when a definition could change plain arithmetic or must make it
    // fail. A variable called "2" and worth 3 turns "1+2" into "1+3", and a variable that fails
    // ends even "1+1" with an error. Costly variables do not bar it; they only leave it less
    // budget to work with.
    const Group groups[] = {
        {"no definitions", Definitions{}, true},
        {"the default file", default_definitions(), true},
        {"a name that begins with a digit", definitions_of({{"2", "3"}}, {}), false},
        {"a name that begins with a blank", definitions_of({{" x", "3"}}, {}), false},
        {"a name that begins with an operator", definitions_of({{"*2", "3"}}, {}), false},
        {"variables that take most of the budget", std::move(costly), true},
        {"a variable that fails", definitions_of({{"A", "B+1"}, {"B", "2"}}, {}), false},
        {"a file that does not load", LoadedDefinitions(std::string("ligne 3 : trop de « = »")),
         false},
    };
    int taken = 0;
    int handed_on = 0;
    for (const Group& group : groups) {
        SCOPED_TRACE(group.what);
        const ResolvedDefinitions resolved(group.loaded);
        EXPECT_EQ(resolved.leave_plain_arithmetic(), group.leave_plain);
        const DefinitionsSource source(
            [&resolved]() -> const ResolvedDefinitions& { return resolved; });
        // The listed formulas first, then the random ones. The difference matters below: only
        // random formulas must take the plain way when they can, since the table holds edges it
        // may leave to the general way.
        for (const bool from_table : {true, false}) {
            for (const std::string& formula : from_table ? formulas : random_formulas) {
                SCOPED_TRACE(formula);
                const PlainAttempt attempt = attempt_plain_arithmetic(formula, resolved);
                const std::optional<Number>& plain = attempt.value;
                const EvaluationOutcome general = evaluate_formula(formula, source);
                // Set when the plain way ran out of budget partway. It must then have given no
                // value and have used up some work, which the general way does not get back.
                if (attempt.budget_left) {
                    // Started with what the plain way left, the general way ends the same.
                    ++handed_on;
                    ASSERT_FALSE(plain.has_value());
                    ASSERT_LT(attempt.budget_left->integer_bits,
                              resolved.budget_left().integer_bits);
                    // A source of its own, because start_with changes where its budget begins;
                    // done on `source`, it would alter the evaluations of all the formulas that
                    // follow.
                    DefinitionsSource handed(
                        [&resolved]() -> const ResolvedDefinitions& { return resolved; });
                    handed.start_with(*attempt.budget_left);
                    ASSERT_EQ(described(evaluate_formula(formula, handed)), described(general));
                }
                if (plain) {
                    ++taken;
                    // The plain way has no means of reporting an error, so a value from it is
                    // right only if the general way ends with a result, and with that same value.
                    ASSERT_EQ(general.kind, OutcomeKind::result) << general.message;
                    ASSERT_TRUE(general.value.has_value());
                    ASSERT_EQ(*plain, *general.value) << to_canonical_text(*general.value);
                } else if (!from_table && group.leave_plain && formula.front() != ' ' &&
                           formula.back() != ' ' && !holds_long_number(formula) &&
                           formula.find('%') == std::string::npos) {
                    // Here the plain way gave nothing although nothing stood in its way, so the
                    // formula has to be one that the general way refuses as well. The value in the
                    // message is read only when the check fails, that is when the outcome is a
                    // result and holds one.
                    ASSERT_NE(general.kind, OutcomeKind::result)
                        << to_canonical_text(*general.value);
                }
            }
        }
        // A source of loaded definitions resolves them once, on the first question, and
        // every way then reads them as it reads them resolved.
        int asked = 0;
        // Counts how often the definitions are asked for. The rounds below put four questions to
        // this source, two plain and two general, and the count must still be 1: the first answer
        // is kept.
        const DefinitionsSource loaded([&group, &asked]() -> const LoadedDefinitions& {
            ++asked;
            return group.loaded;
        });
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(evaluate_plain_arithmetic("1+2", loaded),
                      evaluate_plain_arithmetic("1+2", resolved));
            EXPECT_EQ(described(evaluate_formula("2*3", loaded)),
                      described(evaluate_formula("2*3", source)));
        }
        EXPECT_EQ(asked, 1);
    }
    // Without these two counts the test could pass with a plain way that always gave nothing,
    // since giving nothing is allowed for most formulas.
    EXPECT_GT(taken, 2000); // the plain way was tried, and taken, often enough to tell
    EXPECT_GE(handed_on, 8);
    // The everyday percentages go the plain way.
    const LoadedDefinitions none{Definitions{}};
    const ResolvedDefinitions resolved(none);
    // Here the plain way must give a value; the loop above would accept it leaving every
    // percentage to the general way.
    for (const char* formula : {"200*15%", "100*(1+20%)", "1,5%*2", "12.%", "50%-20%", "3^50%"}) {
        EXPECT_TRUE(evaluate_plain_arithmetic(formula, resolved).has_value()) << formula;
    }
}

// The plain way reads a field's words as the substitution of variables would replace
// them, and gives the general way's result or nothing: names inside other names, before
// or after them in the file, values it cannot put in as they are (negative, big, with an
// exponent in their text), a name that is no ASCII word, and seeded random texts of
// those names and plain arithmetic.
TEST(PlainArithmetic, ReadsVariablesAsTheSubstitutionDoes) {
    // The order of the rows is part of the test. "A" comes before "AB", so replacing it first
    // turns "AB" into "2B", and then "B" makes that "25" instead of the 3 that AB holds. "Deux"
    // takes its value from another variable, and the values near the middle cover a negative
    // number, both real zeros and very large or small ones.
    const Definitions words = definitions_of({{"A", "2"},
                                              {"AB", "3"},
                                              {"BA", "4"},
                                              {"B", "5"},
                                              {"R", "0.2"},
                                              {"Taux", "20%"},
                                              {"Neg", "-5"},
                                              {"NegZero", "-0.0"},
                                              {"Zero", "0.0"},
                                              {"Big", "2^100"},
                                              {"Word", "2^62"},
                                              {"Small", "0.00001"},
                                              {"Huge", "10.0^20"},
                                              {"C_1", "7"},
                                              {"Deux", "A"},
                                              {"xA", "9"}},
                                             {});
    // The second name is "été" written as UTF-8 bytes. No formula is required to go the plain way
    // with this table; the ways only have to agree.
    const Definitions not_words = definitions_of({{"A", "2"}, {"\xc3\xa9t\xc3\xa9", "3"}}, {});
    const struct {
        const char* what;
        const Definitions& definitions;
        std::vector<std::string> taken; // must go the plain way
    } groups[] = {
        {"words",
         words,
         {"A*2", "R*100", "100*(1+Taux)", "B+C_1", "C_1^2", "Zero*3", "Deux", "Word"}},
        {"a name that is no word", not_words, {}},
    };
    // "2A", "A2", "Ax" and "A_" put a name next to a character that could belong to the same word.
    // "Word" is 2^62 and fits in a signed 64-bit integer, while the sum of three does not, so the
    // addition has to carry on beyond it.
    const std::vector<std::string> table = {"A",       "AB",      "BA",
                                            "B",       "R",       "Taux",
                                            "Neg",     "2^Neg",   "Neg^2",
                                            "-A",      "NegZero", "1/NegZero",
                                            "Zero",    "Big",     "Small",
                                            "Huge",    "C_1",     "Deux",
                                            "xA",      "Q",       "A B",
                                            "2A",      "A2",      "A%",
                                            "A(2)",    "(A)",     "A^A^A",
                                            "A\\B",    "R,5",     "Ax",
                                            "A_",      "Word*2",  "Word+Word+Word",
                                            "TxTVA_TN"};
    // Joined without separators, the names run into each other: "A" then "B" gives "AB", which is
    // also a name, and "B" then "A" gives "BA". "Q" is defined nowhere and must lead to no value.
    const std::vector<std::string> pieces = {"A",   "AB", "BA", "B",  "R",   "Neg", "Big", "Small",
                                             "C_1", "xA", "Q",  "1",  "0,5", "15%", "+",   "-",
                                             "*",   "/",  "^",  "\\", "(",   ")",   " "};
    std::mt19937_64 random(20261222);
    std::vector<std::string> formulas = table;
    for (int i = 0; i < 5000; ++i) {
        std::string formula;
        const auto count = 1 + random() % 8;
        for (std::uint64_t k = 0; k < count; ++k) {
            formula += pieces[random() % pieces.size()];
        }
        formulas.push_back(formula);
    }
    int taken = 0;
    for (const auto& group : groups) {
        SCOPED_TRACE(group.what);
        const LoadedDefinitions loaded{group.definitions};
        const ResolvedDefinitions resolved(loaded);
        for (const std::string& formula : formulas) {
            // Checks one formula both ways; `taken` gathers the formulas that went the plain way,
            // over both groups, for the count below.
            ASSERT_TRUE(plain_way_agrees(formula, resolved, loader_of(group.definitions), taken));
        }
        for (const std::string& formula : group.taken) {
            EXPECT_TRUE(evaluate_plain_arithmetic(formula, resolved).has_value()) << formula;
        }
    }
    // As in the test above, shows that agreement was not reached merely by the plain way giving
    // nothing.
    EXPECT_GT(taken, 200);
    // Where a name lies inside a later one, or a value is negative, it goes the general way.
    const LoadedDefinitions loaded{words};
    const ResolvedDefinitions resolved(loaded);
    // Only the plain way is asked here, and it must leave each of these alone. Formulas with "AB"
    // or "xA" cannot be read as whole words, because the replacement of "A" changes them first.
    for (const char* formula : {"AB", "BA", "xA", "Neg", "NegZero", "Big", "Small", "Huge", "A%"}) {
        EXPECT_FALSE(evaluate_plain_arithmetic(formula, resolved).has_value()) << formula;
    }
}

} // namespace
} // namespace norvique
