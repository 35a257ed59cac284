// The plain way's reading of function calls against the general evaluation of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "plain_arithmetic.h"
#include "plain_way_agreement.h"
#include "written_definitions.h"

namespace norvique {
namespace {

// Functions whose substitution holds the traps of the text rules: an argument put in
// without parentheses, a parameter inside a variable's name or inside another parameter,
// a call's text ending another one's, percentages and remainders made by the
// substitution, negative, big, tiny and failing values, a nested call, an empty
// parameter name, an argument that makes a later parameter's occurrence (holding its
// bytes, or empty between two runs of the formula that make one), a formula that holds a
// call or a comma, a parameter that a number's digits run into, signs and powers around
// a parameter.
const std::vector<Function> kFunctions = {
    {"Calcul_TTC", {"Base", "Taux"}, "Base*(1+Taux)"},
    {"FonctionA", {"x"}, "x^2"},
    {"FonctionB", {"y"}, "FonctionA[y]+10"},
    {"A", {"x"}, "x*4"},
    {"XA", {"x"}, "x"},
    {"F", {"a"}, "a*Taux"},
    {"Moins", {"x"}, "x-10"},
    {"Pct", {"x"}, "x%"},
    {"Div", {"x"}, "1/x"},
    {"Rem", {"x", "y"}, "x\\y"},
    {"Deux", {"a", "ab"}, "a+ab"},
    {"Vide", {""}, "7"},
    {"Grand", {"x"}, "2^x"},
    {"Tiers", {"x"}, "x/3"},
    {"Petit", {"x"}, "x/100000"},
    {"AvecN", {"x"}, "x*N"},
    {"Colle", {"x"}, "x2"},
    {"Chiffre", {"x", "1"}, "x+1"},
    {"Joint", {"x", "12"}, "1x2"},
    {"Crochet", {"x"}, "x+A[1]"},
    {"Virgule", {"x"}, "x+1,5"},
    {"Avant", {"x"}, "2x"},
    {"Signe", {"x"}, "-x^2+x*(x+9)"},
};

// Whenever the plain way gives a value, evaluate_formula gives that value as its result:
// the edge cases of calls by substitution, and seeded random texts of calls, variables
// and plain arithmetic; under definitions where a variable's name lies inside the
// functions' names the plain way leaves them to the general one.
TEST(PlainArithmetic, ReadsCallsAsTheirEvaluationDoes) {
    const LoadedDefinitions usual = definitions_of(
        {{"TxTVA_TN", "20%"}, {"Taux", "0.5"}, {"N", "3"}, {"Neg", "-5"}, {"Gros", "2^100"}},
        kFunctions);
    const LoadedDefinitions inside_names = definitions_of({{"n", "5"}, {"T", "2"}}, kFunctions);
    const std::vector<std::string> table = {
        "Calcul_TTC[100;TxTVA_TN]",
        "Calcul_TTC[100; 0,2]",
        "Calcul_TTC[100+1;0.2]",
        "Calcul_TTC[100;20%]",
        "Calcul_TTC[(100+1);0.2]",
        "Calcul_TTC[100]",
        "Calcul_TTC[100;0.2;3]",
        "FonctionA[2]+FonctionA[2]",
        "FonctionA[-3]",
        "FonctionA[2^3]",
        "FonctionA[1/0]",
        "FonctionA[FonctionA[2]]",
        "FonctionB[3]",
        "A[1]+XA[1]",
        "XA[1]+A[1]",
        "A[1]+A[2]",
        "F[3]",
        "Moins[3]",
        "Moins[30]",
        "Moins[30]^2",
        "Moins[3,5]^2",
        "Moins[3]^2",
        "2^Moins[3]",
        "Pct[20]",
        "Pct[7]*2",
        "Div[0]",
        "Div[4]",
        "Rem[7;2]",
        "Rem[7\\2;3]",
        "Deux[1;2]",
        "Vide[]",
        "Vide[5]",
        "Grand[10]",
        "Grand[100]",
        "Tiers[1]",
        "Petit[1]",
        "Petit[1]*3",
        "AvecN[2]",
        "Colle[3]",
        "Calcul_TTC[N;Taux]",
        "Calcul_TTC[Neg;Taux]",
        "Calcul_TTC[Gros;1]",
        "Calcul_TTC[TxTVA_TNx;1]",
        "Inconnue[1]",
        "2Calcul_TTC[1;1]",
        "Calcul_TTC [1;1]",
        "FonctionA[2]3",
        "FonctionA[2](3)",
        "FonctionA[(]+FonctionA[)]",
        "FonctionA[2",
        "FonctionA[2]]",
        "FonctionA[ 2 ]",
        "A[1]*XA[1]*A[1]",
        "Chiffre[31;5]",
        "Chiffre[2;5]",
        "Joint[;5]",
        "Joint[3;5]",
        "Crochet[1]",
        "Virgule[1]",
        "Avant[5]",
        "Avant[31]",
        "Signe[3]",
        "Signe[0,5]",
        "Signe[-3]",
        "Signe[1+2]",
    };
    // Random fields made of calls with one to three arguments, each an expression of
    // numbers, variables and operators, between operators; a piece of noise now and then.
    const std::vector<std::string> names = {
        "Calcul_TTC", "FonctionA", "FonctionB", "A",     "XA",      "F",
        "Moins",      "Pct",       "Div",       "Rem",   "Deux",    "Vide",
        "Grand",      "Petit",     "AvecN",     "Colle", "Chiffre", "Joint"};
    const std::vector<std::string> atoms = {"1",    "2",   "0,5", "20%",      "N",
                                            "Taux", "Neg", "7",   "TxTVA_TN", "(1+2)"};
    const std::vector<std::string> operators = {"+", "-", "*", "/", "^", "\\", " * ", "-"};
    const std::vector<std::string> noise = {"]", "[", ";", "(", ")", " ", "%", "x"};
    std::mt19937_64 random(20261221);
    const auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[random() % from.size()];
    };
    const auto expression = [&] {
        std::string text = random() % 4 == 0 ? "-" : "";
        text += pick(atoms);
        for (std::uint64_t k = random() % 3; k > 0; --k) {
            text += pick(operators) + pick(atoms);
        }
        return text;
    };
    std::vector<std::string> formulas = table;
    for (int i = 0; i < 20000; ++i) {
        std::string formula;
        for (std::uint64_t term = 1 + random() % 3; term > 0; --term) {
            if (!formula.empty()) {
                formula += pick(operators);
            }
            if (random() % 3 == 0) {
                formula += expression();
                continue;
            }
            formula += pick(names) + "[" + expression();
            for (std::uint64_t arg = random() % 3; arg > 0; --arg) {
                formula += (random() % 2 == 0 ? ";" : "; ") + expression();
            }
            formula += "]";
        }
        if (random() % 8 == 0) {
            formula.insert(random() % formula.size(), pick(noise));
        }
        formulas.push_back(formula);
    }
    int taken = 0;
    for (const LoadedDefinitions* loaded : {&usual, &inside_names}) {
        const ResolvedDefinitions resolved(*loaded);
        const DefinitionsSource source(
            [&resolved]() -> const ResolvedDefinitions& { return resolved; });
        for (const std::string& formula : formulas) {
            ASSERT_TRUE(plain_way_agrees(formula, resolved, source, taken));
        }
    }
    EXPECT_GT(taken, 3000); // the calls were taken often enough to tell
    // What an accountant types goes the plain way.
    const ResolvedDefinitions resolved(usual);
    for (const char* formula :
         {"Calcul_TTC[100;TxTVA_TN]", "Calcul_TTC[100; 0,2]", "Calcul_TTC[100+1;0.2]",
          "FonctionA[2]+FonctionA[2]", "FonctionA[2^3]", "Pct[20]", "Petit[1]*3", "A[1]+A[2]",
          "2*Calcul_TTC[N;Taux]", "Chiffre[31;5]", "Joint[;5]", "Signe[3]", "Avant[5]"}) {
        EXPECT_TRUE(evaluate_plain_arithmetic(formula, resolved).has_value()) << formula;
    }
    // And what the text rules would change goes the general way.
    const ResolvedDefinitions named(inside_names);
    for (const char* formula : {"FonctionA[2]", "Calcul_TTC[1;1]"}) {
        EXPECT_FALSE(evaluate_plain_arithmetic(formula, named).has_value()) << formula;
    }
    for (const char* formula : {"A[1]+XA[1]", "Moins[3]", "FonctionB[3]", "Calcul_TTC[Neg;1]",
                                "Grand[100]", "Rem[7\\2;3]", "Calcul_TTC[100;20%]"}) {
        EXPECT_FALSE(evaluate_plain_arithmetic(formula, resolved).has_value()) << formula;
    }
}

// Calls whose arguments are numbers or variables alone, read straight into the operands of
// the function's formula: the text those arguments would make, read as a field, gives the
// same value, and whatever that text would refuse goes the general way. `taken` tells
// whether the plain way gives the value.
TEST(PlainArithmetic, ReadsArgumentsAloneAsTheirTextReads) {
    std::vector<Function> functions = kFunctions;
    functions.push_back({"Trois", {"a", "b", "c"}, "a*b-c"});
    // Machine values that cost big work.
    functions.push_back({"Reste", {"x"}, "(2^x)\\7"});
    functions.push_back({"Quatre", {"x"}, "(x*x*x*x)\\7"});
    const LoadedDefinitions usual = definitions_of({{"TxTVA_TN", "20%"},
                                                    {"Taux", "0.5"},
                                                    {"N", "3"},
                                                    {"Neg", "-5"},
                                                    {"Gros", "2^100"},
                                                    {"Petit", "1/3"},
                                                    {"Zero", "0"}},
                                                   functions);
    const struct {
        const char* formula;
        bool taken;
    } table[] = {
        // Numbers alone: integers, reals with a comma or a point, leading zeros.
        {"Calcul_TTC[100;2]", true},
        {"Calcul_TTC[0;0]", true},
        {"Calcul_TTC[100;0,2]", true},
        {"Calcul_TTC[100;0.2]", true},
        {"Calcul_TTC[1,5;3.]", true},
        {"FonctionA[007]", false},
        {"FonctionA[00]", true},
        {"FonctionA[0,5]", true},
        {"FonctionA[00,5]", true},
        {"FonctionA[1,2,3]", false},
        {"FonctionA[1.5.3]", false},
        {"FonctionA[,5]", true},
        {"FonctionA[123456789012345678]", false}, // its square is no machine integer
        {"Moins[123456789012345678]", true},
        {"Moins[1234567890123456789]", true},
        {"Moins[12345678901234567890,5]", false},
        {"Moins[0,1234567890123456789]", false},
        // Variables alone, and their values' texts.
        {"Calcul_TTC[100;TxTVA_TN]", true},
        {"Calcul_TTC[N;Taux]", true},
        {"Calcul_TTC[Petit;N]", true},
        {"Calcul_TTC[Zero;Zero]", true},
        {"Calcul_TTC[Neg;1]", false},
        {"Calcul_TTC[Gros;1]", false},
        {"Calcul_TTC[Inconnu;1]", false},
        {"Calcul_TTC[N2;1]", false},
        {"Calcul_TTC[2N;1]", false},
        // Blanks around and inside, signs, percentages, expressions, nested calls.
        {"Calcul_TTC[ 100 ; TxTVA_TN ]", true},
        {"Calcul_TTC[1 00;1]", false},
        {"Calcul_TTC[N Taux;1]", false},
        {"Calcul_TTC[-100;1]", false},
        {"Calcul_TTC[+100;1]", true},
        {"Calcul_TTC[100;20%]", false},
        {"Calcul_TTC[100;(1)]", true},
        {"Calcul_TTC[100;1+1]", true},
        {"FonctionA[FonctionA[2]]", false},
        {"Calcul_TTC[FonctionA[2];1]", false},
        {"Signe[3]", true},
        {"Signe[0,5]", true},
        // The count of arguments, empty ones, the end of the text.
        {"Calcul_TTC[100]", false},
        {"Calcul_TTC[100;1;2]", false},
        {"Calcul_TTC[100;]", false},
        {"Calcul_TTC[;1]", false},
        {"Calcul_TTC[;]", false},
        {"Calcul_TTC[]", false},
        {"FonctionA[]", false},
        {"Trois[2;3;4]", true},
        {"Trois[2;3;4;5]", false},
        {"Trois[2;3]", false},
        {"Trois[Taux;N;TxTVA_TN]", true},
        {"Trois[2;3;9]", false}, // a negative value
        // Arguments that would make or break a later parameter's occurrence.
        {"Deux[1;2]", false},
        {"Chiffre[2;5]", true},
        {"Chiffre[31;5]", true},
        {"Joint[3;5]", true},
        // Names that call no function, or not alone.
        {"Inconnue[1]", false},
        {"Calcul_TTC [1;1]", false},
        {"2Calcul_TTC[1;1]", false},
        {"FonctionA[2]3", false},
        // Work that the budget pays for at each call, or does not.
        {"Reste[1000]", true},
        {"Reste[100000]", true},
        {"Reste[1000000]+Reste[1000001]", true},
        {"Reste[3999990]", false},
        {"Quatre[1234567890123]", true},
        {"Nulle[99999999]", false},
        {"Nulle[999999999999]", false},
    };
    const ResolvedDefinitions resolved(usual);
    const DefinitionsSource source(
        [&resolved]() -> const ResolvedDefinitions& { return resolved; });
    int taken = 0;
    for (const auto& row : table) {
        ASSERT_TRUE(plain_way_agrees(row.formula, resolved, source, taken));
        EXPECT_EQ(evaluate_plain_arithmetic(row.formula, resolved).has_value(), row.taken)
            << row.formula;
    }
    // Calls that share out the budget, more of them and bigger ones, past what the plain
    // way's parts of it pay for, and under definitions that took much of it.
    const LoadedDefinitions costly = definitions_of({{"Cher", "2^30000000*0"}}, functions);
    int tried = 0;
    int paid = 0;
    for (const LoadedDefinitions* loaded : {&usual, &costly}) {
        const ResolvedDefinitions definitions(*loaded);
        const DefinitionsSource general(
            [&definitions]() -> const ResolvedDefinitions& { return definitions; });
        for (int bits = 250000; bits <= 4000000; bits += 250000) {
            std::string formula;
            for (int calls = 0; calls < 10; ++calls) {
                formula += (calls == 0 ? "Reste[" : "+Reste[") + std::to_string(bits + calls) + "]";
                ++tried;
                ASSERT_TRUE(plain_way_agrees(formula, definitions, general, paid));
            }
        }
    }
    EXPECT_GT(paid, 0);
    EXPECT_LT(paid, tried);
}

} // namespace
} // namespace norvique
