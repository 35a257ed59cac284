// "Evaluer" and the key-press reaction: what each outcome does to the label, the buttons,
// the marks and the two remembered results, from a fresh start and after a result.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formula_error.h"
#include "number.h"
#include "result_text.h"
#include "session_driver.h"

namespace norvique {
namespace {

const std::string kParentheses = "Erreur : Problème de parenthèses ou syntaxe";
const std::string kPercent = "Erreur : Un chiffre ne peut pas suivre immédiatement le signe % : %5";
const std::string kDivision = "Erreur : Division par zéro détectée";
const std::string kNoFunction = "Erreur : Fonction non définie : FonctionC";
// In an expected label: any "Erreur : " and a description (the file reader's wording).
const std::string kSomeError = "Erreur : …";

// 10^400: an integer no double can hold.
std::string huge_integer() {
    return std::string("1").append(400, '0');
}

// Its display with two decimals fails; the wording is the formatter's own.
std::string huge_display_failure() {
    const auto display =
        format_result(Number::integer(mpz_class(huge_integer())), DisplayOptions{});
    EXPECT_FALSE(display.ok());
    return display.ok() ? std::string() : "Erreur : " + display.error().description;
}

struct Case {
    std::vector<Step> before;
    Step command;
    Shown expected;
    // The marks the command puts on the field; nullopt: the field keeps its marks.
    std::optional<std::vector<std::size_t>> marks = std::nullopt;
};

using SessionEvaluation = SessionTest;

TEST_F(SessionEvaluation, EachOutcomeFromAFreshStartAndAfterAResult) {
    // Each row: the steps before, the command, then what shows: {label, colour, copy,
    // M1-M5, insert, result_stored, last_valid_result}.
    const std::vector<Step> after_result = {evaluate("2+3")};
    const Case cases[] = {
        // Nothing but start-up: every button off, nothing remembered.
        {{}, key(), {"", std::nullopt, false, false, false, {}, {}}},
        {{}, evaluate(" \n\t "), {kEmptyFormula, kRed, false, false, false, {}, {}}},
        {{}, evaluate("2+3"), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},
        {{}, evaluate("(1+2"), {kParentheses, kRed, false, false, false, {}, {}}, {{0}}},
        {{}, evaluate("20%5"), {kPercent, kRed, false, false, false, {}, {}}},
        {{}, evaluate("1/0"), {kDivision, kRed, false, false, false, {}, {}}, {{2}}},
        // A failure first in the run leaves the insert button off.
        {{}, evaluate("FonctionC[1]"), {kNoFunction, kRed, false, false, false, {}, {}}},
        {{}, evaluate("\xff+1"), {"Erreur : Formule non UTF-8", kRed, false, false, false, {}, {}}},

        // After a result: only a failure turns M1-M5 off; the insert button stays on.
        {after_result, evaluate("  \n"), {kEmptyFormula, kRed, false, true, true, "5", "5"}},
        {after_result, evaluate("(1+2"), {kParentheses, kRed, false, true, true, "5", "5"}, {{0}}},
        {after_result, evaluate("20%5"), {kPercent, kRed, false, true, true, "5", "5"}},
        {after_result, evaluate("7/0"), {kDivision, kRed, false, true, true, "5", "5"}, {{2}}},
        {after_result, evaluate("FonctionC[1]"), {kNoFunction, kRed, false, false, true, "5", "5"}},
        {after_result,
         evaluate("10/4"),
         {"Résultat : 2.5", kBlack, true, true, true, "2.5", "2.5"}},

        // A result after errors: back to black, the earlier marks stay where they are.
        {{evaluate("(1+2")},
         evaluate("1+2"),
         {"Résultat : 3.0", kBlack, true, true, true, "3", "3"}},
        {{evaluate("FonctionC[1]"), evaluate("1/0")},
         evaluate("2*3"),
         {"Résultat : 6.0", kBlack, true, true, true, "6", "6"}},

        // A result whose display cannot be made: result_stored takes it, nothing else does.
        {{},
         evaluate("10^400"),
         {huge_display_failure(), kRed, false, false, false, huge_integer(), {}}},
        {after_result,
         evaluate("10^400"),
         {huge_display_failure(), kRed, false, false, true, huge_integer(), "5"}},
        // Without two decimals the same value reads back as an infinity and shows.
        {{two_decimals(false)},
         evaluate("10^400"),
         {"Résultat : inf", kBlack, true, true, true, huge_integer(), huge_integer()}},

        // A key press: label emptied, its colour kept, copy and M1-M5 off, the rest kept.
        {after_result, key(), {"", kBlack, false, false, true, "5", "5"}},
        {{evaluate("2+3"), evaluate("1/0")}, key(), {"", kRed, false, false, true, "5", "5"}},
        {{evaluate("(1+2")}, key(), {"", kRed, false, false, false, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        EXPECT_EQ(shown(driver.session), c.expected);
        EXPECT_EQ(driver.last.marks, c.marks);
        EXPECT_FALSE(driver.last.field_edit.has_value()); // the formula text is never changed
    }
}

// Marks sit on the characters the user typed, after leading blanks and through
// variables, counted in code points.
TEST_F(SessionEvaluation, MarksAreFieldPositionsInCharacters) {
    struct MarkCase {
        std::string formula;
        std::vector<std::size_t> marks;
    };
    const MarkCase cases[] = {
        {"  (1+2", {2}},
        {"é+(1", {2}},
        {"\xF0\x9D\x84\x9E+(1", {2}}, // a character outside the BMP counts once
        {"1+2)", {3}},
        {"é/0", {2}}, // the variable's value has the name's length
        {"  1/0", {4}},
        {"1/00", {2, 3}},
        {"3/(2-2)", {}}, // no token after the slash: the old marks go, none come
        {"4/2/0", {}},
    };
    write(files_.definitions, "é=2\n");
    SessionDriver& driver = start();
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.formula);
        driver.run(evaluate(c.formula));
        EXPECT_EQ(driver.last.marks, c.marks);
    }
}

TEST_F(SessionEvaluation, EveryEvaluationReadsTheDefinitionsFileAgain) {
    const Case cases[] = {
        {{definitions("Taux=0,2\n")},
         evaluate("100*Taux"),
         {"Résultat : 20.0", kBlack, true, true, true, "20.0", "20.0"}},
        {{definitions("Taux=0,2\n"), evaluate("100*Taux"), definitions("Taux=0,5\n")},
         evaluate("100*Taux"),
         {"Résultat : 50.0", kBlack, true, true, true, "50.0", "50.0"}},
        // Definitions that do not load fail every evaluation that gets that far.
        {{evaluate("2+3"), definitions("A==5\n")},
         evaluate("1+1"),
         {kSomeError, kRed, false, false, true, "5", "5"}},
        // ... but not the checks that come before them.
        {{evaluate("2+3"), definitions("A==5\n")},
         evaluate("(1"),
         {kParentheses, kRed, false, true, true, "5", "5"},
         {{0}}},
        {{evaluate("2+3"), definitions("A=B+1\nB=2\n")},
         evaluate("1+1"),
         {kSomeError, kRed, false, false, true, "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        Shown seen = shown(driver.session);
        if (c.expected.label == kSomeError) {
            EXPECT_TRUE(seen.label.starts_with("Erreur : ")) << seen.label;
            EXPECT_GT(seen.label.size(), std::string("Erreur : ").size());
            seen.label = kSomeError;
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(driver.last.marks, c.marks);
    }
}

TEST_F(SessionEvaluation, AVariableThatFailsNamesItself) {
    SessionDriver& driver = start();
    driver.run({definitions("A=B+1\nB=2\n"), evaluate("1+1")});
    EXPECT_TRUE(
        driver.session.view().label_text.starts_with("Erreur : Erreur dans la variable A: "))
        << driver.session.view().label_text;
}

} // namespace
} // namespace norvique
