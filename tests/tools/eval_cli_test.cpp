#include "eval_cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace norvique {
namespace {

Definitions default_like_definitions() {
    Definitions definitions;
    definitions.variables.set("TxTVA_TN", "20%");
    definitions.variables.set("TxTVA_TR", "TxTVA_TN/2");
    definitions.functions.set("Calcul_TTC", FunctionDefinition{{"Base", "Taux"}, "Base*(1+Taux)"});
    definitions.functions.set("FonctionA", FunctionDefinition{{"x"}, "x^2"});
    return definitions;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

CliRun run_cli(const std::vector<std::string>& args, const std::string& input,
               const DefinitionsLoader& loader) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = run_eval_cli(args, in, out, err, loader);
    run.out = out.str();
    run.err = err.str();
    return run;
}

CliRun run_cli(const std::vector<std::string>& args, const std::string& input = "") {
    return run_cli(args, input,
                   [] { return Expected<Definitions, std::string>(default_like_definitions()); });
}

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected_out;
    int expected_status;
};

TEST(EvalCli, PrintsOneLabelLinePerFormula) {
    const OutputCase cases[] = {
        {"argument result", {"1,5+2,5"}, "", "Résultat : 4.0\n", 0},
        {"several arguments", {"1234", "2/3"}, "", "Résultat : 1 234.0\nRésultat : 0.67\n", 0},
        {"definitions used", {"Calcul_TTC[100;TxTVA_TN]"}, "", "Résultat : 120.0\n", 0},
        {"no two decimals", {"--no-two-decimals", "2/3"}, "", "Résultat : 0.6666666666666666\n", 0},
        {"both options off",
         {"--no-two-decimals", "--no-separator", "2^10"},
         "",
         "Résultat : 1024\n",
         0},
        {"no separator", {"--no-separator", "1234"}, "", "Résultat : 1234.00\n", 0},
        {"options after a formula", {"1234", "--no-separator"}, "", "Résultat : 1234.00\n", 0},
        {"one message makes status 1",
         {"1+1", "(1+2"},
         "",
         "Résultat : 2.0\nErreur : Problème de parenthèses ou syntaxe\n",
         1},
        {"division by zero", {"1/0"}, "", "Erreur : Division par zéro détectée\n", 1},
        {"failure", {"FonctionC[1]"}, "", "Erreur : Fonction non définie : FonctionC\n", 1},
        {"empty argument", {""}, "", "Formule non renseignée\n", 1},
        {"minus digit is a formula", {"-1+2"}, "", "Résultat : 1.0\n", 0},
        {"minus parenthesis is a formula", {"-(2*3)"}, "", "Résultat : -6.0\n", 0},
        {"minus point is a formula", {"-.5"}, "", "Résultat : -0.5\n", 0},
        {"minus comma is a formula", {"-,5"}, "", "Résultat : -0.5\n", 0},
        {"double dash ends options",
         {"--", "--tsv", "-0"},
         "",
         "Erreur : Nom inconnu : tsv, à définir dans VARIABLES.TXT\nRésultat : 0.0\n",
         1},
        {"arguments win over stdin", {"2*3"}, "7\n", "Résultat : 6.0\n", 0},
        {"stdin lines", {}, "1+1\n2*3\n", "Résultat : 2.0\nRésultat : 6.0\n", 0},
        {"stdin CRLF and last line without end",
         {},
         "1+1\r\n2*3",
         "Résultat : 2.0\nRésultat : 6.0\n",
         0},
        {"stdin empty line is a formula",
         {},
         "1\n\n2\n",
         "Résultat : 1.0\nFormule non renseignée\nRésultat : 2.0\n",
         1},
        {"stdin empty input", {}, "", "", 0},
        {"stdin line breaks split formulas",
         {},
         "\n7*6\n",
         "Formule non renseignée\nRésultat : 42.0\n",
         1},
        {"null records keep line breaks",
         {"-0"},
         std::string("(1+2\n+3)\0 2+2", 13),
         "Résultat : 6.0\nRésultat : 4.0\n",
         0},
        {"the same split at line ends",
         {},
         "(1+2\n+3)\n",
         "Erreur : Problème de parenthèses ou syntaxe\n"
         "Erreur : Problème de parenthèses ou syntaxe\n",
         1},
        {"null records, trailing separator",
         {"--null"},
         std::string("1+1\0", 4),
         "Résultat : 2.0\n",
         0},
        {"invalid UTF-8 argument", {"1+\xff"}, "", "Erreur : Formule non UTF-8\n", 1},
        {"invalid UTF-8 line",
         {},
         "1+1\n\xc3(\n",
         "Résultat : 2.0\nErreur : Formule non UTF-8\n",
         1},
        {"tsv result", {"--tsv", "2^10"}, "", "result\t-\t1024\tRésultat : 1 024.0\n", 0},
        {"tsv real",
         {"--tsv", "--no-two-decimals", "1/4"},
         "",
         "result\t-\t0.25\tRésultat : 0.25\n",
         0},
        {"tsv empty", {"--tsv", " "}, "", "empty_formula\t-\t-\tFormule non renseignée\n", 1},
        {"tsv parenthesis",
         {"--tsv", "(1"},
         "",
         "parenthesis_error\t-\t-\tErreur : Problème de parenthèses ou syntaxe\n",
         1},
        {"tsv percent misuse",
         {"--tsv", "20%5"},
         "",
         "percent_misuse\t-\t-\tErreur : Un chiffre ne peut pas suivre immédiatement le signe % : "
         "%5\n",
         1},
        {"tsv division by zero",
         {"--tsv", "TxTVA_TN/0"},
         "",
         "division_by_zero\t-\t-\tErreur : Division par zéro détectée\n",
         1},
        {"tsv failure",
         {"--tsv", "FonctionC[1]"},
         "",
         "failure\tdefinition_error\t-\tErreur : Fonction non définie : FonctionC\n",
         1},
        {"tsv invalid UTF-8",
         {"--tsv", "\xe2\x82"},
         "",
         "failure\t-\t-\tErreur : Formule non UTF-8\n",
         1},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = run_cli(c.args, c.input);
        EXPECT_EQ(run.out, c.expected_out);
        EXPECT_EQ(run.status, c.expected_status);
        EXPECT_EQ(run.err, "");
    }
}

TEST(EvalCli, FormattingFailureIsAFailureLine) {
    // An integer beyond the doubles cannot be shown with two decimals.
    const CliRun shown = run_cli({"--tsv", "2^2000"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out.rfind("failure\toverflow\t-\tErreur : ", 0), 0u) << shown.out;
    ASSERT_FALSE(shown.out.empty());
    EXPECT_EQ(shown.out.find('\n'), shown.out.size() - 1);

    const CliRun digits = run_cli({"--no-two-decimals", "--no-separator", "2^2000"});
    EXPECT_EQ(digits.status, 0);
    EXPECT_EQ(digits.out.rfind("Résultat : 1148130695274254524", 0), 0u) << digits.out;
}

TEST(EvalCli, UsageErrorsAndHelp) {
    struct UsageCase {
        const char* name;
        std::vector<std::string> args;
        int expected_status;
        bool usage_on_stdout;
    };
    const UsageCase cases[] = {
        {"unknown long option", {"--bogus", "1+1"}, 2, false},
        {"unknown short option", {"-x"}, 2, false},
        {"option with a value", {"--tsv=yes"}, 2, false},
        {"lone dash", {"-"}, 2, false},
        {"help", {"--help"}, 0, true},
        {"short help", {"-h", "1+1"}, 0, true},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = run_cli(c.args, "1+1\n");
        EXPECT_EQ(run.status, c.expected_status);
        if (c.usage_on_stdout) {
            EXPECT_EQ(run.out.rfind("Utilisation : norvique-eval", 0), 0u) << run.out;
        } else {
            EXPECT_EQ(run.err.rfind("norvique-eval : option inconnue : ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("\nUtilisation : norvique-eval"), std::string::npos);
        }
        EXPECT_EQ((c.usage_on_stdout ? run.err : run.out), "") << "nothing evaluated";
    }
}

// What "Copier le résultat" would take from the label: no prefix, no blanks, a decimal
// comma; an error gives an empty line, so that line N still answers formula N.
TEST(EvalCli, ClipboardFormPrintsWhatCopyingWouldGive) {
    struct ClipboardCase {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected_out;
        std::string expected_err;
        int expected_status;
    };
    const ClipboardCase cases[] = {
        {"grouped digits and decimals",
         {"--clipboard", "1000,5*3", "2/3"},
         "",
         "3001,5\n0,67\n",
         "",
         0},
        {"definitions used", {"--clipboard", "Calcul_TTC[1000;TxTVA_TN]"}, "", "1200,0\n", "", 0},
        {"options off",
         {"--clipboard", "--no-two-decimals", "--no-separator", "2^40", "-1/4"},
         "",
         "1099511627776\n-0,25\n",
         "",
         0},
        {"errors leave their line empty",
         {"--clipboard", "1/0", "1+1", "(2"},
         "",
         "\n2,0\n\n",
         "norvique-eval : Erreur : Division par zéro détectée\n"
         "norvique-eval : Erreur : Problème de parenthèses ou syntaxe\n",
         1},
        {"lines of the input",
         {"--clipboard"},
         "12345,678\r\n\n",
         "12345,68\n\n",
         "norvique-eval : Formule non renseignée\n",
         1},
    };
    for (const ClipboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = run_cli(c.args, c.input);
        EXPECT_EQ(run.out, c.expected_out);
        EXPECT_EQ(run.err, c.expected_err);
        EXPECT_EQ(run.status, c.expected_status);
    }
}

TEST(EvalCli, VersionAndOptionsThatDoNotGoTogether) {
    const CliRun version = run_cli({"--version", "1/0"});
    EXPECT_EQ(version.out, "norvique-eval " NORVIQUE_TEST_VERSION "\n");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");

    const CliRun both = run_cli({"--clipboard", "--tsv", "1+1"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err.rfind("norvique-eval : --tsv et --clipboard ne vont pas ensemble\n", 0), 0u)
        << both.err;
}

TEST(EvalCli, ReadsTheDefinitionsAnewForEachFormula) {
    int loads = 0;
    const DefinitionsLoader changing = [&loads] {
        Definitions definitions;
        definitions.variables.set("X", std::to_string(++loads));
        return Expected<Definitions, std::string>(definitions);
    };
    const CliRun run = run_cli({}, "X\nX*10\n\xff\n", changing);
    EXPECT_EQ(run.out, "Résultat : 1.0\nRésultat : 20.0\nErreur : Formule non UTF-8\n");
    EXPECT_EQ(loads, 2) << "an invalid formula never reaches the engine";
}

TEST(EvalCli, MessagesWithLineBreaksStayOnOneLine) {
    const DefinitionsLoader broken = [] {
        return Expected<Definitions, std::string>(std::string("ligne 1\nligne\r2\tfin"));
    };
    const CliRun plain = run_cli({"1+1"}, "", broken);
    EXPECT_EQ(plain.out, "Erreur : ligne 1 ligne 2\tfin\n");
    EXPECT_EQ(plain.status, 1);
    const CliRun columns = run_cli({"--tsv", "1+1"}, "", broken);
    EXPECT_EQ(columns.out, "failure\tdefinition_error\t-\tErreur : ligne 1 ligne 2 fin\n");
}

TEST(EvalCli, RecordsCrossingInputBlocksStayWhole) {
    // Standard input is read a mebibyte at a time; leading blanks (which the engine
    // trims) put a formula, or the CR of its CRLF, across the boundary of two blocks.
    constexpr std::size_t kBlock = 1 << 20;
    struct BlockCase {
        const char* name;
        std::size_t blanks;
        std::string rest;
    };
    const BlockCase cases[] = {
        {"formula across the boundary", kBlock - 2, "12+3\n7*6\n1"},
        {"CR and LF on both sides", kBlock - 5, "12+3\r\n7*6\r\n1"},
        {"separator first in the block", kBlock - 4, "12+3\n7*6\n1"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = run_cli({}, std::string(c.blanks, ' ') + c.rest);
        EXPECT_EQ(run.out, "Résultat : 15.0\nRésultat : 42.0\nRésultat : 1.0\n");
        EXPECT_EQ(run.status, 0);
    }
}

} // namespace
} // namespace norvique
