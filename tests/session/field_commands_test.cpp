// The commands that act on the formula field: "Réutiliser le résultat()", "Insérer le
// dernier résultat", "RAZ formule" and a list choice, as (text, cursor) -> (text, cursor),
// and what each leaves of the label and the buttons. Cursors count code points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_driver.h"

namespace norvique {
namespace {

// Outside the BMP: four bytes, one character.
const std::string kClef = "\xF0\x9D\x84\x9E";

using SessionFieldCommands = SessionTest;

TEST_F(SessionFieldCommands, TransformTheFieldTextAndCursor) {
    struct Case {
        std::vector<Step> before;
        Step command;
        FieldState expected;
    };
    const Case cases[] = {
        // Reuse: trimmed, wrapped, cursor after ")"; white space inside stays.
        {{put(" 1+2 \n")}, reuse(), {"(1+2)", 5}},
        {{put(" 1+2 \n"), reuse()}, reuse(), {"((1+2))", 7}},
        {{put("\t1+\n2\u00A0\n")}, reuse(), {"(1+\n2)", 6}},
        {{put("é×" + kClef + " ")}, reuse(), {"(é×" + kClef + ")", 5}},
        {{put("\xEF\xBB\xBF")}, reuse(), {"(\xEF\xBB\xBF)", 3}}, // U+FEFF is no white space
        // A blank field is left as it is, cursor included.
        {{put("  \n\t"), cursor_at(1)}, reuse(), {"  \n\t", 1}},
        {{put("\u3000\u2028")}, reuse(), {"\u3000\u2028", 2}},
        // Not UTF-8 (a cut character that would read as a tab): left as it is.
        {{put("\xE0\x89")}, reuse(), {"\xE0\x89", 1}},

        // Insert: the canonical text of the last result at the cursor.
        {{evaluate("1/3"), put("2*")}, insert_last(), {"2*0.3333333333333333", 20}},
        {{evaluate("10/2"), put("")}, insert_last(), {"5.0", 3}},
        {{evaluate("2+3"), put(""), insert_last()}, insert_last(), {"55", 2}},
        {{evaluate("2+3"), put("é+" + kClef), cursor_at(1)}, insert_last(), {"é5+" + kClef, 2}},
        {{evaluate("2+3"), put("é+" + kClef), cursor_at(3)},
         insert_last(),
         {"é+" + kClef + "5", 4}},
        {{put("1+")}, insert_last(), {"1+", 2}}, // nothing yet to insert
        // A failure or a result whose display fails leaves the earlier result to insert.
        {{evaluate("2+3"), evaluate("FonctionC[1]"), put("x"), cursor_at(0)},
         insert_last(),
         {"5x", 1}},
        {{evaluate("7"), evaluate("10^400"), put("")}, insert_last(), {"7", 1}},
        {{two_decimals(false), separator(false), evaluate("2/3"), put("")},
         insert_last(),
         {"0.6666666666666666", 18}},

        // RAZ formule.
        {{put("é" + kClef + "x"), cursor_at(2)}, clear_formula(), {"", 0}},

        // A list choice: exactly the entry, at the cursor.
        {{put("2*")}, choose("FonctionA[x]"), {"2*FonctionA[x]", 14}},
        {{put("2*"), choose("FonctionA[x]")}, choose("TxTVA_TN"), {"2*FonctionA[x]TxTVA_TN", 22}},
        {{put("é" + kClef), cursor_at(1)}, choose("Prix_été"), {"éPrix_été" + kClef, 9}},
        {{put(""), choose("A")}, choose("A"), {"AA", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        EXPECT_EQ(driver.field, c.expected);
    }
}

// An insertion replaces nothing, so a selection of the field stays as it was.
TEST_F(SessionFieldCommands, InsertionsReplaceNothing) {
    write(files_.memory, "12\n");
    SessionDriver& driver = start();
    driver.run({evaluate("2+3"), put("a" + kClef + "b"), cursor_at(2)});
    for (const Step& command : {insert_last(), choose("TxTVA_TN"), recall(1)}) {
        SCOPED_TRACE(command.name);
        const FieldState before = driver.field;
        driver.run(command);
        ASSERT_TRUE(driver.last.field_edit.has_value());
        EXPECT_EQ(driver.last.field_edit->from, before.cursor);
        EXPECT_EQ(driver.last.field_edit->to, before.cursor);
    }
}

TEST_F(SessionFieldCommands, LeaveTheLabelAndButtonsAsTheStateTableSays) {
    // Each row: the steps before, the command, then what shows: {label, colour, copy,
    // M1-M5, insert, result_stored, last_valid_result}.
    struct Case {
        std::vector<Step> before;
        Step command;
        Shown expected;
    };
    const std::vector<Step> after_result = {evaluate("2+3")};
    const Case cases[] = {
        {after_result, reuse(), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},
        {{evaluate("2+3"), put("  \n")},
         reuse(),
         {kEmptyFormula, kRed, true, true, true, "5", "5"}},
        {{put(" ")}, reuse(), {kEmptyFormula, kRed, false, false, false, {}, {}}},
        {{evaluate("2+3"), key()}, reuse(), {"", kBlack, false, false, true, "5", "5"}},
        {{evaluate("2+3"), put("1+\xE0\x89")},
         reuse(),
         {"Erreur : Formule non UTF-8", kRed, true, true, true, "5", "5"}},

        {after_result, insert_last(), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},

        {after_result, clear_formula(), {"", kBlack, false, true, true, "5", "5"}},
        {{evaluate("2+3"), evaluate("1/0")},
         clear_formula(),
         {"", kRed, false, true, true, "5", "5"}},
        {{}, clear_formula(), {"", std::nullopt, false, false, false, {}, {}}},

        // A list choice or a recall empties only the label's text.
        {after_result, choose("FonctionA[x]"), {"", kBlack, true, true, true, "5", "5"}},
        {after_result, recall(1), {"", kBlack, true, true, true, "5", "5"}},
        {{evaluate("2+3"), evaluate("FonctionC[1]")},
         choose("A"),
         {"", kRed, false, false, true, "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        EXPECT_EQ(shown(driver.session), c.expected);
        EXPECT_FALSE(driver.last.marks.has_value());
    }
}

TEST(SessionApplyFieldEdit, ReplacesCharactersNotBytes) {
    struct Case {
        FieldState field;
        FieldEdit edit;
        FieldState expected;
    };
    const Case cases[] = {
        {{"é" + kClef + "b", 0}, {1, 2, "xy", 3}, {"éxyb", 3}},
        {{"é" + kClef + "b", 3}, {0, 3, "", 0}, {"", 0}},
        {{"é" + kClef + "b", 0}, {3, 3, "ü", 4}, {"é" + kClef + "bü", 4}},
        {{"é" + kClef + "b", 1}, {1, 1, kClef, 2}, {"é" + kClef + kClef + "b", 2}},
        {{"", 0}, {0, 0, kClef, 1}, {kClef, 1}},
        {{"a\nb", 0}, {2, 2, "é", 3}, {"a\néb", 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.text);
        EXPECT_EQ(apply_field_edit(c.field, c.edit), c.expected);
    }
}

} // namespace
} // namespace norvique
