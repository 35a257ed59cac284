// norvique-eval through the entry its main() calls: the definitions file of a fresh
// folder, kept resolved between formulas, so that formulas of plain arithmetic go the
// plain way as they do in the program, and every other formula the general way.

#include "eval_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "definitions_cache.h"
#include "temp_folder.h"
#include "work_budget.h"

namespace norvique {
namespace {

// The default file's definitions, and a name that makes a formula of plain arithmetic go
// the general way ("2/3*Un").
const std::string kDefinitions = "TxTVA_TN=20%\n"
                                 "TxTVA_TR=TxTVA_TN/2\n"
                                 "Calcul_TTC[Base;Taux]=Base*(1+Taux)\n"
                                 "FonctionA[x]=x^2\n"
                                 "Un=1\n";

// Starts at -1, a status no test here expects, so a run whose status was never filled in could not
// pass for a success (0), a failed formula (1) or a usage or reading error (2).
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test gets its own folder with its own definitions file, so a test may rewrite the file or
// add another one beside it without any effect on the tests that follow.
class EvalCli : public TempFolderTest {
protected:
    // The base class goes first: it makes the folder that definitions() builds its path from. The
    // file is written before the test body, so the first formula already finds its names.
    void SetUp() override {
        TempFolderTest::SetUp();
        write(definitions(), kDefinitions);
    }

    // The name shows up in expected text, as in "Nom inconnu : tsv, à définir dans VARIABLES.TXT",
    // so a change here has to be made in those messages too.
    std::filesystem::path definitions() const { return file("VARIABLES.TXT"); }

    // With no `input` the program gets an empty standard input, which is what the tests that give
    // their formulas as arguments want.
    CliRun run(const std::vector<std::string>& args, const std::string& input = "") const {
        return run_with(definitions(), args, input);
    }

    // Runs the program inside the test process on string streams. Nothing is kept from one call to
    // the next except the definitions file on disk, so two runs can be compared byte for byte. The
    // file is a parameter for the test that needs one with an odd name.
    static CliRun run_with(const std::filesystem::path& definitions_file,
                           const std::vector<std::string>& args, const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        CliRun run;
        run.status = run_eval_program(args, in, out, err, definitions_file);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
};

// The separator follows every element, the last one too: {"a", "b"} gives "a\nb\n" and no elements
// give "". An empty element still gives its separator, and the --clipboard expectations rely on
// that for the blank line of a failed formula.
std::string joined(const std::vector<std::string>& lines, char separator = '\n') {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += separator;
    }
    return text;
}

// Messages are kept here as they stand on an output line. With --clipboard the same text goes to
// the error stream behind "norvique-eval : ", which the test adds itself.
const std::string kParentheses = "Erreur : Problème de parenthèses ou syntaxe";
const std::string kPercent = "Erreur : Un chiffre ne peut pas suivre immédiatement le signe % : %5";
const std::string kDivision = "Erreur : Division par zéro détectée";
const std::string kNoFunction = "Erreur : Fonction non définie : FonctionC";
const std::string kTooBig = "Erreur : Nombre trop grand"; // 10^400 with two decimals
// Built by appending: GCC 12 warns wrongly (-Wrestrict) on "1" + std::string(...) at -O3.
const std::string kHugeDigits = std::string("1").append(400, '0');

// Each option set over the same formulas, those of plain arithmetic first (which the plain
// way computes, or leaves to the general way: 1/0, "(1+2"), then the general way's (names,
// calls, percents, errors). An outcome is written alike whichever way found it: "3001,5",
// "10^400" and "10^400*Un" give the same lines.
TEST_F(EvalCli, EachOptionSetWritesEachOutcome) {
    // The order counts: entry k of each `out` list below is the outcome of formula k. A formula
    // added here needs an entry at the same place in every option set, and one in `err` for
    // --clipboard if it fails there.
    const std::vector<std::string> formulas = {
        "1000,5*3",    "2/3",   "10^400", "-2^-1",
        "1/0",         "(1+2",  "1234",   "Calcul_TTC[1000;TxTVA_TN]",
        "1000,5*3*Un", "50%*3", "20%5",   "FonctionC[1]",
        "10^400*Un",
    };
    // `out` has one entry per formula, failures included. `err` has only the failures, in formula
    // order, and stays empty without --clipboard because the messages are then part of the output.
    // The status is 1 throughout, as some formulas fail under every option set.
    struct OptionCase {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> out;
        std::vector<std::string> err; // messages of --clipboard
        int status;
    };
    // "10^400" shows how the options meet: with two decimals it is a failure, without them but
    // with the separator it is "inf", and with both off it is written in full as a 1 and 400
    // zeros. For that reason --clipboard expects six messages, but only four once both options are
    // off. In the --tsv lines the third column holds the unrounded value, 0.6666666666666666, next
    // to the displayed 0.67.
    const OptionCase cases[] = {
        {"the window's options",
         {},
         {"Résultat : 3 001.5", "Résultat : 0.67", kTooBig, "Résultat : -0.5", kDivision,
          kParentheses, "Résultat : 1 234.0", "Résultat : 1 200.0", "Résultat : 3 001.5",
          "Résultat : 1.5", kPercent, kNoFunction, kTooBig},
         {},
         1},
        {"--tsv",
         {"--tsv"},
         {"result\t-\t3001.5\tRésultat : 3 001.5", "result\t-\t0.6666666666666666\tRésultat : 0.67",
          "failure\toverflow\t-\t" + kTooBig, "result\t-\t-0.5\tRésultat : -0.5",
          "division_by_zero\t-\t-\t" + kDivision, "parenthesis_error\t-\t-\t" + kParentheses,
          "result\t-\t1234\tRésultat : 1 234.0", "result\t-\t1200.0\tRésultat : 1 200.0",
          "result\t-\t3001.5\tRésultat : 3 001.5", "result\t-\t1.5\tRésultat : 1.5",
          "percent_misuse\t-\t-\t" + kPercent, "failure\tdefinition_error\t-\t" + kNoFunction,
          "failure\toverflow\t-\t" + kTooBig},
         {},
         1},
        {"--clipboard",
         {"--clipboard"},
         {"3001,5", "0,67", "", "-0,5", "", "", "1234,0", "1200,0", "3001,5", "1,5", "", "", ""},
         {kTooBig, kDivision, kParentheses, kPercent, kNoFunction, kTooBig},
         1},
        {"--no-two-decimals",
         {"--no-two-decimals"},
         {"Résultat : 3 001.5", "Résultat : 0.6666666666666666", "Résultat : inf",
          "Résultat : -0.5", kDivision, kParentheses, "Résultat : 1 234.0", "Résultat : 1 200.0",
          "Résultat : 3 001.5", "Résultat : 1.5", kPercent, kNoFunction, "Résultat : inf"},
         {},
         1},
        {"--no-separator",
         {"--no-separator"},
         {"Résultat : 3001.50", "Résultat : 0.67", kTooBig, "Résultat : -0.50", kDivision,
          kParentheses, "Résultat : 1234.00", "Résultat : 1200.00", "Résultat : 3001.50",
          "Résultat : 1.50", kPercent, kNoFunction, kTooBig},
         {},
         1},
        {"both options off",
         {"--no-two-decimals", "--no-separator"},
         {"Résultat : 3001.5", "Résultat : 0.6666666666666666", "Résultat : " + kHugeDigits,
          "Résultat : -0.5", kDivision, kParentheses, "Résultat : 1234", "Résultat : 1200.0",
          "Résultat : 3001.5", "Résultat : 1.5", kPercent, kNoFunction,
          "Résultat : " + kHugeDigits},
         {},
         1},
        {"--clipboard, both options off",
         {"--clipboard", "--no-two-decimals", "--no-separator"},
         {"3001,5", "0,6666666666666666", kHugeDigits, "-0,5", "", "", "1234", "1200,0", "3001,5",
          "1,5", "", "", kHugeDigits},
         {kDivision, kParentheses, kPercent, kNoFunction},
         1},
    };
    // The same formulas with both line ends, held against one expected text: a CR that was left on
    // a formula or counted as part of it would show up as a difference.
    std::string lines;
    std::string crlf_lines;
    for (const std::string& formula : formulas) {
        lines += formula + "\n";
        crlf_lines += formula + "\r\n";
    }
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes out empty for the option sets without --clipboard, so for these the comparison
        // also checks that nothing at all is written to the error stream.
        std::string err;
        for (const std::string& message : c.err) {
            err += "norvique-eval : " + message + "\n";
        }
        struct Input {
            const char* what;
            std::vector<std::string> args;
            std::string records;
        };
        // A copy, because "-0" must not reach the runs that read lines: with it their line breaks
        // would no longer separate formulas.
        std::vector<std::string> null_options = c.options;
        null_options.push_back("-0");
        const Input inputs[] = {
            {"lines", c.options, lines},
            {"CRLF lines", c.options, crlf_lines},
            {"records ended by NUL", null_options, joined(formulas, '\0')},
        };
        for (const Input& input : inputs) {
            SCOPED_TRACE(input.what);
            const CliRun records = run(input.args, input.records);
            EXPECT_EQ(records.out, joined(c.out));
            EXPECT_EQ(records.err, err);
            EXPECT_EQ(records.status, c.status);
        }
        // The last of the four ways in: options first, then each formula as an argument of its
        // own. "-2^-1" passes although it starts with a dash, since a dash followed by a digit
        // begins a formula and not an option.
        std::vector<std::string> args = c.options;
        args.insert(args.end(), formulas.begin(), formulas.end());
        const CliRun arguments = run(args);
        EXPECT_EQ(arguments.out, joined(c.out)) << "formulas as arguments";
        EXPECT_EQ(arguments.err, err);
        EXPECT_EQ(arguments.status, c.status);
    }
}

// The plain way writes its own lines; the general way, which a leading blank makes a
// formula go (and which the blank does not change otherwise), must write the same bytes,
// under every option set, for results, for results whose display fails, and for what the
// plain way leaves to the general one.
TEST_F(EvalCli, ThePlainWayWritesWhatTheGeneralWayWrites) {
    // Chosen by hand for what the random formulas may miss: signs before a power, rounding to
    // zero, results too big to display, unbalanced parentheses and long numbers.
    std::vector<std::string> formulas = {
        "1+2",
        "1,5+2,5",
        "2/3",
        "-2^-1",
        "2^10",
        "7\\2",
        "-0,001",
        "10^16",
        "0.1+0.2",
        "10^400",
        "-10^400",
        "2^2000",
        "1/0",
        "(1+2",
        "1)",
        "2^0,5",
        "0^0",
        "1234567,891",
        "123456789012345678901234567890",
    };
    // The seed is fixed and the C++ standard defines the sequence of this generator, so every run
    // tests the same formulas and a failure can be repeated. The numbers are reduced with %
    // because the results of the library's distributions may differ between implementations.
    std::mt19937_64 random(20261221);
    const std::vector<std::string> pieces = {"0", "7", "12",   "1,5",   "0,25", "999999", "+",
                                             "-", "*", "/",    "^",     "\\",   "(",      ")",
                                             "(", ")", "2^64", "10^20", "3^300"};
    // The start is one of the first seven pieces, a number or "+", then zero to seven pieces
    // follow from the whole list. Neighbours simply join, "7" and "12" making 712, and many
    // formulas are malformed, as in "12)*". That is wanted: both ways must agree on the errors as
    // well.
    for (int i = 0; i < 3000; ++i) {
        std::string formula = pieces[random() % 7];
        const auto count = random() % 8;
        for (std::uint64_t k = 0; k < count; ++k) {
            formula += pieces[random() % pieces.size()];
        }
        formulas.push_back(formula);
    }
    // The two inputs differ only by the blank before each formula, so line k of one output answers
    // line k of the other.
    std::string plain_input;
    std::string general_input;
    for (const std::string& formula : formulas) {
        plain_input += formula + "\n";
        general_input += " " + formula + "\n";
    }
    const std::vector<std::string> option_sets[] = {
        {},
        {"--tsv"},
        {"--clipboard"},
        {"--no-two-decimals"},
        {"--no-separator"},
        {"--no-two-decimals", "--no-separator"},
        {"--clipboard", "--no-two-decimals", "--no-separator"},
        {"--tsv", "--no-two-decimals", "--no-separator"},
    };
    for (const std::vector<std::string>& options : option_sets) {
        SCOPED_TRACE(joined(options, ' '));
        const CliRun plain = run(options, plain_input);
        const CliRun general = run(options, general_input);
        EXPECT_EQ(plain.out, general.out);
        EXPECT_EQ(plain.err, general.err);
        EXPECT_EQ(plain.status, general.status);
        // Equal outputs alone would not show a line that both ways left out or split alike.
        // Counting the line ends does, and it holds for --clipboard as well, where a failed
        // formula still leaves an empty line.
        std::size_t lines = 0;
        for (const char c : plain.out) {
            lines += c == '\n' ? 1 : 0;
        }
        EXPECT_EQ(lines, formulas.size()) << "one line per formula";
    }
}

TEST_F(EvalCli, ArgumentsAndRecords) {
    // `expected_err` comes last and has a default, so only the case that uses --clipboard has to
    // give it.
    struct OutputCase {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected_out;
        int expected_status;
        std::string expected_err = "";
    };
    // Strings that hold a NUL are built with their length, since the constructor without one would
    // stop at the NUL: "(1+2\n+3)", the NUL and " 2+2" make 8 + 1 + 4 = 13 bytes. The blank after
    // \0 is needed too, as "\02" would be read as a single character. The cases also fix how input
    // ends: a last record without separator is evaluated, while a separator at the very end opens
    // no further, empty record.
    const OutputCase cases[] = {
        {"options after a formula", {"1234", "--no-separator"}, "", "Résultat : 1234.00\n", 0},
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
        {"tsv empty", {"--tsv", " "}, "", "empty_formula\t-\t-\tFormule non renseignée\n", 1},
        {"tsv invalid UTF-8",
         {"--tsv", "\xe2\x82"},
         "",
         "failure\t-\t-\tErreur : Formule non UTF-8\n",
         1},
        {"clipboard, empty line",
         {"--clipboard"},
         "12345,678\r\n\n",
         "12345,68\n\n",
         1,
         "norvique-eval : Formule non renseignée\n"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The new variable hides the member function of the same name from its own initializer on,
        // hence `this->`.
        const CliRun run = this->run(c.args, c.input);
        EXPECT_EQ(run.out, c.expected_out);
        EXPECT_EQ(run.status, c.expected_status);
        EXPECT_EQ(run.err, c.expected_err);
    }
}

TEST_F(EvalCli, UsageErrorsAndHelp) {
    // `usage_on_stdout` tells which stream gets the text; the other one must stay empty. Help that
    // was asked for goes to the output with status 0, help after a wrong option goes to the error
    // stream with status 2.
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
        // Standard input holds a valid formula in every case, so a program that went on to
        // evaluate after the usage text would write a result and fail the last check.
        const CliRun run = this->run(c.args, "1+1\n");
        EXPECT_EQ(run.status, c.expected_status);
        if (c.usage_on_stdout) {
            // rfind with position 0 can only match at the very start, so this asks whether the
            // text begins with the prefix, without searching the rest of it.
            EXPECT_EQ(run.out.rfind("Utilisation : norvique-eval", 0), 0u) << run.out;
        } else {
            EXPECT_EQ(run.err.rfind("norvique-eval : option inconnue : ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("\nUtilisation : norvique-eval"), std::string::npos);
        }
        EXPECT_EQ((c.usage_on_stdout ? run.err : run.out), "") << "nothing evaluated";
    }
}

TEST_F(EvalCli, VersionAndOptionsThatDoNotGoTogether) {
    // The argument "1/0" would give an error line and status 1 if it were evaluated; status 0 and
    // the single line show that --version ends the run first. NORVIQUE_TEST_VERSION must be a
    // string literal, as it is joined to its neighbours at compile time.
    const CliRun version = run({"--version", "1/0"});
    EXPECT_EQ(version.out, "norvique-eval " NORVIQUE_TEST_VERSION "\n");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");

    // Each option is valid alone, so the refusal can only come from a check made after all of them
    // are read. As with an unknown option, the status is 2 and the formula is not evaluated.
    const CliRun both = run({"--clipboard", "--tsv", "1+1"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err.rfind("norvique-eval : --tsv et --clipboard ne vont pas ensemble\n", 0), 0u)
        << both.err;
}

// A message names the definitions file; a name holding line breaks and a tab still gives
// one line per formula, and in columns a tab only between them.
TEST_F(EvalCli, MessagesWithLineBreaksStayOnOneLine) {
#ifdef _WIN32
    // Returns from the test at once, before the file with the odd name would be made.
    GTEST_SKIP() << "no Windows file name holds a line break or a tab";
#endif
    const std::filesystem::path odd = file("A\nB\rC\tD.TXT");
    write(odd, "x==1\n");
    // The LF and the CR of the name each become a blank, but the tab stays, since outside of
    // columns it cannot be mistaken for a separator.
    const std::string message = "Erreur : A B C\tD.TXT, ligne 1 : plus d'un signe « = »";
    // "1+1" needs no definition and still fails: a definitions file that does not load fails every
    // formula, so both arguments give the same message.
    const CliRun plain = run_with(odd, {"1+1", "x"}, "");
    EXPECT_EQ(plain.out, message + "\n" + message + "\n");
    EXPECT_EQ(plain.status, 1);
    const CliRun columns = run_with(odd, {"--tsv", "1+1"}, "");
    // Here the tab of the name becomes a blank as well. Left as it is, it would split the message
    // and give the line a fifth column.
    EXPECT_EQ(
        columns.out,
        "failure\tdefinition_error\t-\tErreur : A B C D.TXT, ligne 1 : plus d'un signe « = »\n");
    // The failed formula leaves an empty line in the output, which keeps output lines in step with
    // formulas, and the message goes to the error stream with the tab of the name kept.
    const CliRun clipboard = run_with(odd, {"--clipboard", "1+1"}, "");
    EXPECT_EQ(clipboard.out, "\n");
    EXPECT_EQ(clipboard.err, "norvique-eval : " + message + "\n");
}

TEST_F(EvalCli, RecordsCrossingInputBlocksStayWhole) {
    // Standard input is read a mebibyte at a time; leading blanks (which the engine
    // trims) put a formula, or the CR of its CRLF, across the boundary of two blocks.
    constexpr std::size_t kBlock = 1 << 20;
    // The input is `blanks` spaces followed by `rest`, so the number of blanks alone decides which
    // byte of `rest` is the first of the second block.
    struct BlockCase {
        const char* name;
        std::size_t blanks;
        std::string rest;
    };
    // With kBlock - 2 blanks the first block ends after "12", and "+3" opens the second; taken
    // apart they could not give 15. With kBlock - 5 the four bytes of "12+3" and the CR fill the
    // block, so the LF comes alone. With kBlock - 4 the formula ends exactly with the block. Each
    // input ends in a "1" without line end, which must be evaluated too.
    const BlockCase cases[] = {
        {"formula across the boundary", kBlock - 2, "12+3\n7*6\n1"},
        {"CR and LF on both sides", kBlock - 5, "12+3\r\n7*6\r\n1"},
        {"separator first in the block", kBlock - 4, "12+3\n7*6\n1"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = this->run({}, std::string(c.blanks, ' ') + c.rest);
        EXPECT_EQ(run.out, "Résultat : 15.0\nRésultat : 42.0\nRésultat : 1.0\n");
        EXPECT_EQ(run.status, 0);
    }
}

// A record longer than a formula may be is not kept whole on its way in, and gives what
// the same text as an argument, evaluated whole, gives: too long, or not UTF-8 when any
// of its bytes is not; the record after it is evaluated. Around the limit, a line's CR is
// no part of its length.
TEST_F(EvalCli, OverLongRecordsAreRefusedAndTheNextOnesEvaluated) {
    // Several cases below are 5 << 20 bytes long or more and expect a refusal, so they depend on
    // the limit being less than that.
    constexpr std::size_t kLimit = kMaxFormulaBytes;
    const std::string too_long = "Erreur : Formule trop longue : plus de 4 Mo";
    const std::string not_utf8 = "Erreur : Formule non UTF-8";
    // `text`, then `unit` again and again up to `bytes`.
    const auto repeated = [](std::string text, const std::string& unit, std::size_t bytes) {
        // Adds whole units only, so no character is ever cut and the text stays valid UTF-8. It
        // may therefore end a little past `bytes`: three-byte characters up to 5 << 20 = 5242880
        // give 5242881 bytes.
        while (text.size() < bytes) {
            text += unit;
        }
        return text;
    };
    struct LongCase {
        const char* name;
        std::string record;
        std::string first_line;
        bool null_records = false;
    };
    // Around the limit, kLimit - 1 blanks and "7" are just allowed, and still are with a CR behind
    // them, while one blank more is refused: blanks count although they are trimmed later. Further
    // on, a byte that is not UTF-8 outweighs the length wherever it stands, even as the last one.
    // The characters of two to four bytes are also shifted by a few digits, so that a cut at a
    // fixed place falls at different points inside a character.
    const std::vector<LongCase> cases = {
        {"digits past the limit", std::string(kLimit + 1, '1'), too_long},
        {"blanks up to the limit", std::string(kLimit - 1, ' ') + "7", "Résultat : 7.0"},
        {"the limit and a CR", std::string(kLimit - 1, ' ') + "7\r", "Résultat : 7.0"},
        {"past the limit and a CR", std::string(kLimit, ' ') + "7\r", too_long},
        {"blanks far past the limit", std::string(9 << 20, ' ') + "1", too_long},
        {"a byte that is not UTF-8 far past the limit",
         std::string(6 << 20, '1') + "\xff" + std::string(1 << 20, '1'), not_utf8},
        {"a character unfinished at the end", std::string(5 << 20, '1') + "\xc3", not_utf8},
        {"a character that is not UTF-8 at the end", repeated("", "\xc3\xa9", 5 << 20) + "\x80",
         not_utf8},
        {"two-byte characters", repeated("", "\xc3\xa9", 5 << 20), too_long},
        {"three-byte characters", repeated("", "\xe2\x82\xac", 5 << 20), too_long},
        {"three-byte characters, one byte on", repeated("1", "\xe2\x82\xac", 5 << 20), too_long},
        {"three-byte characters, two bytes on", repeated("12", "\xe2\x82\xac", 5 << 20), too_long},
        {"four-byte characters", repeated("", "\xf0\x9d\x84\x9e", 5 << 20), too_long},
        {"four-byte characters, three bytes on", repeated("123", "\xf0\x9d\x84\x9e", 5 << 20),
         too_long},
        {"a lead byte where the head ends",
         std::string(kLimit + 7, '1') + "\xe2\x82\xac" + std::string(10, '1'), too_long},
        {"line breaks in a record ended by NUL", repeated("", "1\n", 5 << 20), too_long, true},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char separator = c.null_records ? '\0' : '\n';
        const std::vector<std::string> options =
            c.null_records ? std::vector<std::string>{"-0"} : std::vector<std::string>{};
        // A short formula follows the long record. Its result shows that the rest of the long one
        // was skipped up to its own separator, neither further nor less.
        std::string input = c.record;
        input += separator;
        input += "1+1";
        input += separator;
        const CliRun streamed = run(options, input);
        EXPECT_EQ(streamed.out, c.first_line + "\nRésultat : 2.0\n");
        // An argument has no line end, so the CR that the reader takes off a line has to be taken
        // off here to compare the same text. Every record above has at least one byte, which
        // back() requires.
        std::string whole = c.record;
        if (!c.null_records && whole.back() == '\r') {
            whole.pop_back();
        }
        // After "--" the text is taken as a formula whatever it begins with.
        EXPECT_EQ(run({"--", whole}).out, c.first_line + "\n") << "the same text, evaluated whole";
    }
}

// Input read a few bytes at a time, as a pipe or a terminal may give it, and then
// perhaps failing.
class PiecesInput final : public RecordInput {
public:
    // `piece` must be at least 1: with 0 the first read would return no bytes, which means the end
    // of the input.
    PiecesInput(std::string bytes, std::size_t piece, bool fails_at_end)
        : bytes_(std::move(bytes)), piece_(piece), fails_at_end_(fails_at_end) {}
    // Depends only on the position, so a run can be repeated, yet it varies within an input: with
    // pieces of 1 it is true after 1, 4, 7... bytes, while with full pieces of 3 it stays false
    // until a shorter last one.
    bool at_hand() override { return taken_ % 3 == 1; }
    // Gives at most `piece_` bytes, then 0 at the end, or nullopt there if the input is to fail.
    // The failure comes only once all bytes were handed out, so the reader has seen the whole
    // input by then. `room` must not be 0, which would look like the end.
    std::optional<std::size_t> read(char* into, std::size_t room) override {
        const std::size_t count = std::min({piece_, room, bytes_.size() - taken_});
        if (count == 0 && fails_at_end_) {
            return std::nullopt;
        }
        std::memcpy(into, bytes_.data() + taken_, count);
        taken_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t piece_;
    bool fails_at_end_;
    // Never passes the size of `bytes_`, as each read takes at most what is left; the subtraction
    // in read() relies on it.
    std::size_t taken_ = 0;
};

// Records split anywhere between reads, separators at either end of a read or side by
// side, give the lines the whole input gives; an input that then fails to be read keeps
// them, and says so.
TEST_F(EvalCli, RecordsReadInPiecesGiveTheLinesOfTheWholeInput) {
    // 105 bytes that mix both line ends, two empty lines, a formula behind 40 blanks, a 33-digit
    // number, an error, a two-byte character and a last line without end, so that small pieces cut
    // in the middle of each of these.
    const std::string lines = "1+1\r\n\n\n" + std::string(40, ' ') + "12,5*2\n2^70\r\n" +
                              std::string(33, '7') + "\n(1+2\n\xc3\xa9\n1/3";
    const std::string records = "1+1\n2\0\0" + std::string(20, '9') + "\0" + "3\n*4";
    struct PieceCase {
        std::string input;
        std::vector<std::string> args;
    };
    const PieceCase cases[] = {{lines, {}}, {records, {"-0"}}, {lines, {"--tsv"}}};
    for (const PieceCase& c : cases) {
        const CliRun whole = run(c.args, c.input);
        // The checks below expect status 1 from every run that does not fail to read, which makes
        // sense only if the whole input gives it too.
        ASSERT_EQ(whole.status, 1);
        // From single bytes, through sizes on both sides of 16 and 64, to 1000, which hands over
        // the whole input in one read.
        for (const std::size_t piece : {1, 2, 3, 15, 16, 17, 31, 63, 64, 65, 1000}) {
            for (const bool fails : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.args.size() << " piece " << piece << (fails ? ", failing" : ""));
                PiecesInput in(c.input, piece, fails);
                std::ostringstream out;
                std::ostringstream err;
                // Made anew for each run, so that no run starts from definitions that an earlier
                // one has already loaded.
                DefinitionsCache cache(definitions(), CacheChecks::after_outside_io);
                const int status = run_eval_program(c.args, in, out, err, cache);
                EXPECT_EQ(out.str(), whole.out);
                // A reading error outranks failed formulas: the status is 2 although some formulas
                // failed as well, which alone would give 1.
                EXPECT_EQ(status, fails ? 2 : 1);
                // None of these cases uses --clipboard, so the messages of failed formulas are in
                // the output and the error stream holds the reading error or nothing.
                EXPECT_EQ(err.str(),
                          fails ? "norvique-eval : lecture impossible de l'entrée standard\n" : "");
            }
        }
    }
}

} // namespace
} // namespace norvique
