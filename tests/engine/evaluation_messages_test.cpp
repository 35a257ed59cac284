// The messages of an evaluation as the user reads them: names repeated in them cut and made
// visible, chains of nested functions kept short, hints where the formula was written as
// in other calculators, and the line of the definition that failed.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "evaluator_messages.h"

namespace norvique {
namespace {

// One row of a test's variables table. A line of 0 stands for a line that is not known: the
// message then ends without "(VARIABLES.TXT, ligne …)", as the "line not known" case below
// expects.
struct Variable {
    std::string name;
    std::string value;
    std::size_t line = 0;
};

// One row of a test's functions table. The parameters are matched to a call's arguments by
// position, and a line left at 0 means the same as in Variable.
struct Function {
    std::string name;
    std::vector<std::string> params;
    std::string formula;
    std::size_t line = 0;
};

Definitions definitions_of(const std::vector<Variable>& variables,
                           const std::vector<Function>& functions) {
    Definitions definitions;
    for (const Variable& v : variables) {
        definitions.variables.set(v.name, v.value, v.line);
    }
    for (const Function& f : functions) {
        definitions.functions.set(f.name, {f.params, f.formula}, f.line);
    }
    return definitions;
}

// Evaluates through a loader that always succeeds, so a message can only come from the formula or
// its definitions. The loader holds `definitions` by reference, which is enough because it is used
// only during this call; one kept for longer would need a copy.
std::string message_of(std::string_view formula, const Definitions& definitions) {
    const DefinitionsLoader load = [&definitions] {
        return Expected<Definitions, std::string>(definitions);
    };
    return evaluate_formula(formula, load).message;
}

// Counts pieces, not bytes: repeated("é", 40) is 40 characters but 80 bytes in UTF-8, which is
// what lets the cases tell a count of characters from a count of bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The first `count` characters of a text made of one-byte characters, as a message cuts it.
std::string cut(const std::string& name, std::size_t count = 40) {
    // substr counts bytes, so a text with accents could be split in the middle of a character. The
    // "…" is added even when nothing was removed, so a caller must first know that the name is
    // longer than `count`.
    return name.substr(0, count) + "…";
}

// Makes a display lay out the text after it from right to left. Left raw in a name, it would
// change how the rest of the message reads.
const std::string kRightToLeftOverride = "\u202E";

// The limit applies to the characters of the name, not to what they become: 40 hidden characters
// written "U+202E" make 240 characters and still stand whole, while a 41st is replaced by "…". An
// ordinary space is kept as it is, a no-break space is spelled out, and a byte that is not valid
// UTF-8 is shown by its value.
TEST(ShownName, CutsAfterFortyCharactersAndShowsHiddenOnes) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"Calcul_TTC", "Calcul_TTC"},
        {repeated("a", 40), repeated("a", 40)},
        {repeated("a", 41), repeated("a", 40) + "…"},
        // Characters are counted, not bytes, and a cut never splits one.
        {repeated("é", 40), repeated("é", 40)},
        {repeated("é", 41), repeated("é", 40) + "…"},
        {"ab" + kRightToLeftOverride + "cd", "abU+202Ecd"},
        {"x\u2066y\u2069", "xU+2066yU+2069"},
        {"a\u200Bb\u200Dc\uFEFF", "aU+200BbU+200DcU+FEFF"},
        {"a\u00A0b\tc\nd", "aU+00A0bU+0009cU+000Ad"},
        {"\u00ADz\U000E0041", "U+00ADzU+E0041"},
        // A hidden character counts as one of the forty.
        {repeated("\u202E", 41), repeated("U+202E", 40) + "…"},
        {"a b", "a b"},
        {"prix\xFF", "prixoctet 0xFF"},
        {"\xC3", "octet 0xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(messages::shown_name(c.name), c.shown);
    }
}

// Each case makes a different message repeat a huge name, so that a message built without the cut
// fails here. The expected texts hold 40 characters of the name and "…", whatever its real length.
TEST(EvaluationMessages, EveryRepeatedNameIsCut) {
    const std::string huge(1'000'000, 'f');
    const std::string variable(1'000'000, 'v');
    // Each level of the recursion puts this name into the text again: 64 levels of 100,000
    // characters come to about 6.4 million, against 64 million for a name as long as the others.
    const std::string recursive(100'000, 'r');
    const Definitions definitions = definitions_of({}, {{huge, {"x"}, "x"}});
    // Kept apart from the other tables because variables are resolved before the formula is read:
    // with this one, even the formula "1" fails.
    const Definitions failing_variable = definitions_of({{variable, "1/0"}}, {});
    const Definitions failing_function = definitions_of({}, {{huge, {"x"}, "x/0"}});
    const struct {
        const char* what;
        std::string formula;
        // Some rows bind this reference to a table made on the spot. Such a temporary lives as
        // long as `cases` only because the struct is an aggregate initialised with braces; give
        // the struct a constructor and the reference would dangle.
        const Definitions& definitions;
        std::string message;
    } cases[] = {
        {"unknown name", "1+" + huge, definitions,
         "Erreur : Nom inconnu : " + cut(huge) + ", à définir dans VARIABLES.TXT"},
        {"undefined function", "g" + huge + "[1]", definitions,
         "Erreur : Fonction non définie : " + cut("g" + huge)},
        {"wrong number of arguments", huge + "[1;2]", definitions,
         "Erreur : Nombre d'arguments incorrect pour la fonction " + cut(huge)},
        {"nested wrong number of arguments", "G[1]",
         definitions_of({}, {{huge, {}, "1"}, {"G", {"x"}, huge + "[x;x]"}}),
         "Erreur : Erreur dans la fonction G: Nombre d'arguments incorrect pour la fonction " +
             cut(huge)},
        {"failure inside a function", huge + "[1]", failing_function,
         "Erreur : Erreur dans la fonction " + cut(huge) + ": Division par zéro"},
        {"failure inside a variable", "1", failing_variable,
         "Erreur : Erreur dans la variable " + cut(variable) + ": Division par zéro"},
        // Shorter, so that the depth bound comes before the bound on substituted text.
        {"calls nested too deep", recursive + "[1]",
         definitions_of({}, {{recursive, {"x"}, recursive + "[x]"}}),
         "Erreur : Appels de fonctions trop imbriqués (plus de " + std::to_string(kMaxCallDepth) +
             " niveaux) : " + cut(recursive)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message_of(c.formula, c.definitions), c.message);
    }
}

TEST(EvaluationMessages, AHiddenCharacterInANameCannotReorderTheMessage) {
    const std::string name = "Taux" + kRightToLeftOverride + "TVA";
    const struct {
        const char* what;
        Definitions definitions;
        std::string formula;
        std::string message;
    } cases[] = {
        {"a variable that fails", definitions_of({{name, "2/0"}}, {}), "1",
         "Erreur : Erreur dans la variable TauxU+202ETVA: Division par zéro"},
        {"a variable whose value holds one too", definitions_of({{name, "\u202E1"}}, {}), "1",
         "Erreur : Erreur dans la variable TauxU+202ETVA: Caractère non reconnu : U+202E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = message_of(c.formula, c.definitions);
        EXPECT_EQ(message, c.message);
        // Checked apart from the exact text, so that a raw character pasted by mistake into an
        // expected message still fails the test.
        EXPECT_EQ(message.find(kRightToLeftOverride), std::string::npos);
    }
}

// The name of the i-th function of a chain: "N7xxx…", `length` characters long.
std::string chain_function_name(std::size_t i, std::size_t length) {
    // For i = 7 and a length of 10 this gives "N7xxxxxxxx". As all names of a chain have one
    // length and differ in their number, none lies inside another, which matters where names are
    // replaced as text.
    std::string out = "N";
    out += std::to_string(i);
    // resize also shortens: the length must leave room for "N" and all the digits. With a length
    // of 2, the tenth name would become "N1", the same as the first.
    out.resize(length, 'x');
    return out;
}

// Functions N1 to N<count>, each calling the next, the last one dividing by zero; each
// stands on the line of its number.
Definitions chain_of(std::size_t count, std::size_t length) {
    std::vector<Function> functions;
    for (std::size_t i = 1; i < count; ++i) {
        std::string formula = chain_function_name(i + 1, length);
        formula += "[a]";
        functions.push_back({chain_function_name(i, length), {"a"}, formula, i});
    }
    functions.push_back({chain_function_name(count, length), {"a"}, "a/0", count});
    return definitions_of({}, functions);
}

// Adds what one function of the chain puts before the message of the function it calls. The length
// is compared with 40 first because cut() adds its "…" to short names too.
void add_wrapper(std::string& out, std::size_t i, std::size_t length) {
    const std::string name = chain_function_name(i, length);
    out += "Erreur dans la fonction ";
    out += length > 40 ? cut(name) : name;
    out += ": ";
}

// Up to eight functions are all named. Beyond that the first four and the last four remain, and
// the note counts the others: 9 - 8 = 1, in the singular, and 60 - 8 = 52. The longest chain stays
// under the depth bound of 64, which would give another message.
TEST(EvaluationMessages, NestedChainsNameOnlyTheirEnds) {
    const struct {
        std::size_t count;
        std::size_t length;
        std::string omitted; // empty when every function is named
    } cases[] = {
        {8, 10, ""},
        {9, 10, "[… 1 fonction intermédiaire non détaillée …] "},
        {60, 100'000, "[… 52 fonctions intermédiaires non détaillées …] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const Definitions definitions = chain_of(c.count, c.length);
        std::string expected = "Erreur : ";
        if (c.omitted.empty()) {
            for (std::size_t i = 1; i <= c.count; ++i) {
                add_wrapper(expected, i, c.length);
            }
        } else {
            for (std::size_t i = 1; i <= 4; ++i) {
                add_wrapper(expected, i, c.length);
            }
            expected += c.omitted;
            // The last four: for a chain of 9 this names 6 to 9 after 1 to 4, leaving out only 5;
            // for 60 it names 57 to 60.
            for (std::size_t i = c.count - 3; i <= c.count; ++i) {
                add_wrapper(expected, i, c.length);
            }
        }
        // The line is that of the last function, where the division stands, and it is given once
        // for the whole chain.
        expected += "Division par zéro (VARIABLES.TXT, ligne ";
        expected += std::to_string(c.count);
        expected += ")";
        std::string formula = chain_function_name(1, c.length);
        formula += "[1]";
        EXPECT_EQ(message_of(formula, definitions), expected);
    }
}

// The engine computes on a rewritten text, where "2,5" is "2.5", "20%" is "0.2" and "^" is "**".
// The quotes must nevertheless show what was typed, so the expected messages keep commas, percent
// signs and whole calls such as "F[2]".
TEST(EvaluationMessages, QuoteTheFormulaAsTyped) {
    const std::string long_name = repeated("Longueur_", 6);
    // Two variables are there to make names nobody typed: "Grand" overflows to infinity, whose
    // text "inf" then reads as a name, and "b" is replaced inside "abc", giving "a2c". The long
    // name has 6 × 9 = 54 characters, so it gets cut.
    const Definitions definitions = definitions_of(
        {{"Taux", "20%"}, {"Coût", "5"}, {long_name, "7"}, {"Grand", "1e308*10"}, {"b", "2"}},
        {{"F", {"x"}, "x*2"}});
    // 61 characters: the cut at 40 falls after the comma, keeping 30 ones, the comma and nine
    // twos.
    const std::string long_number = repeated("1", 30) + "," + repeated("2", 30);
    const struct {
        std::string formula;
        std::string message;
    } cases[] = {
        {"1 250,40", "Erreur : Opérateur manquant entre « 1 » et « 250,40 »"},
        {"2^", "Erreur : Opérande manquant après « ^ »"},
        {"2^^3", "Erreur : Syntaxe incorrecte : « ^ » après « ^ »"},
        {"7\\*2", "Erreur : Syntaxe incorrecte : « * » après « \\ »"},
        {"20% 5", "Erreur : Opérateur manquant entre « 20% » et « 5 »"},
        {"1,5%(2)", "Erreur : Opérateur manquant entre « 1,5% » et « ( »"},
        {"2 Taux", "Erreur : Opérateur manquant entre « 2 » et « Taux »"},
        {"F[2] 3", "Erreur : Opérateur manquant entre « F[2] » et « 3 »"},
        {"1+2\r\n+3", "Erreur : Saut de ligne hors parenthèses après « 2 »"},
        {"(1,5*\r\n*2,5)", "Erreur : Syntaxe incorrecte : « * » après « * »"},
        {"(2^\r\n3,5 4)", "Erreur : Opérateur manquant entre « 3,5 » et « 4 »"},
        // Characters before the quote that take more than one byte.
        {"Coût+2,5 3", "Erreur : Opérateur manquant entre « 2,5 » et « 3 »"},
        {"2 Coût", "Erreur : Opérateur manquant entre « 2 » et « Coût »"},
        {"été 2", "Erreur : Opérateur manquant entre « été » et « 2 »"},
        // A long token is cut where the user's text is, commas kept.
        {"2 " + long_number,
         "Erreur : Opérateur manquant entre « 2 » et « " + cut(long_number) + " »"},
        {"3 " + long_name, "Erreur : Opérateur manquant entre « 3 » et « " + cut(long_name) + " »"},
        // A word the user typed is a name to define; one that a substitution made is told
        // with what was typed.
        {"prix*2,5", "Erreur : Nom inconnu : prix, à définir dans VARIABLES.TXT"},
        {"Grand*2", "Erreur : Nom inconnu : inf, venu de « Grand »"},
        {"1+abc", "Erreur : Nom inconnu : a2c, venu de « abc »"},
        // One rewrite read as two tokens ("x1%" as "x0" and ".01"): the computed text says
        // more than two quotes of the same "1%".
        {"x1%", "Erreur : Opérateur manquant entre « x0 » et « .01 »"},
        // The texts fixed for the user: the two characters found, the name the calls see.
        {"20%5,5", "Erreur : Un chiffre ne peut pas suivre immédiatement le signe % : %5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(message_of(c.formula, definitions), c.message);
    }
}

// The hint appears when the word before "(" is a function, built in like sqrt and ln or defined
// like Calcul_TTC. After a number or a closing parenthesis the message is the same without it.
TEST(EvaluationMessages, CallsWithParenthesesAreToldToUseBrackets) {
    // F is written with the mistake inside its own formula, so that the hint is also tested on a
    // definition. It then comes before the line of that definition.
    const Definitions definitions =
        definitions_of({{"TxTVA_TN", "20%"}}, {{"Calcul_TTC", {"Base", "Taux"}, "Base*(1+Taux)"},
                                               {"F", {"x"}, "sqrt(x)", 7}});
    const std::string hint = " : une fonction s'appelle avec des crochets, ";
    const struct {
        std::string formula;
        std::string message;
    } cases[] = {
        {"sqrt(2)", "Erreur : Opérateur manquant entre « sqrt » et « ( »" + hint + "sqrt[…]"},
        {"Calcul_TTC(100;20%)",
         "Erreur : Opérateur manquant entre « Calcul_TTC » et « ( »" + hint + "Calcul_TTC[…]"},
        {"1+ln (2)", "Erreur : Opérateur manquant entre « ln » et « ( »" + hint + "ln[…]"},
        {"F[4]", "Erreur : Erreur dans la fonction F: Opérateur manquant entre « sqrt » et "
                 "« ( »" +
                     hint + "sqrt[…] (VARIABLES.TXT, ligne 7)"},
        // No function could be meant: no hint.
        {"2(3)", "Erreur : Opérateur manquant entre « 2 » et « ( »"},
        {"(1)(2)", "Erreur : Opérateur manquant entre « ) » et « ( »"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(message_of(c.formula, definitions), c.message);
    }
}

TEST(EvaluationMessages, UnknownNamesAndFailingDefinitionsSayWhereToLook) {
    const Definitions definitions =
        definitions_of({{"TxTVA_TN", "20%", 2}, {"TxTVA_TR", "TxTVA_TN/2", 3}},
                       {{"FonctionA", {"x"}, "x^2", 5},
                        {"G", {"x"}, "x*prix", 8},
                        {"H", {"x"}, "G[x]+1", 9},
                        {"K", {"x"}, "FonctionX[x]", 10}});
    // Each row holds its own copy of the definitions, since one failing variable would end every
    // other formula evaluated with the same table.
    const struct {
        const char* what;
        Definitions definitions;
        std::string formula;
        std::string message;
    } cases[] = {
        {"unknown name in the formula", definitions, "prix*2",
         "Erreur : Nom inconnu : prix, à définir dans VARIABLES.TXT"},
        {"unknown name in a function", definitions, "G[2]",
         "Erreur : Erreur dans la fonction G: Nom inconnu : pri2 (VARIABLES.TXT, ligne 8)"},
        {"the innermost function's line", definitions, "H[2]",
         "Erreur : Erreur dans la fonction H: Erreur dans la fonction G: Nom inconnu : pri2 "
         "(VARIABLES.TXT, ligne 8)"},
        {"division by zero in a function", definitions, "FonctionA[1/0]",
         "Erreur : Erreur dans la fonction FonctionA: Division par zéro (VARIABLES.TXT, ligne 5)"},
        // The fixed texts stay as they are, with nothing after them.
        {"undefined nested function", definitions, "K[1]",
         "Erreur : Erreur dans la fonction K: Fonction non définie : FonctionX"},
        {"undefined function", definitions, "FonctionC[1]",
         "Erreur : Fonction non définie : FonctionC"},
        {"failing variable", definitions_of({{"A", "1", 2}, {"B", "C+1", 4}, {"C", "2", 6}}, {}),
         "1+1", "Erreur : Erreur dans la variable B: Nom inconnu : C (VARIABLES.TXT, ligne 4)"},
        {"a variable defined again is found on its later line",
         definitions_of({{"T", "1", 2}, {"U", "T*2", 3}, {"T", "1/0", 9}}, {}), "1",
         "Erreur : Erreur dans la variable T: Division par zéro (VARIABLES.TXT, ligne 9)"},
        {"line not known", definitions_of({{"T", "1/0"}}, {}), "1",
         "Erreur : Erreur dans la variable T: Division par zéro"},
        {"recursion", definitions_of({}, {{"R", {"x"}, "R[x]", 12}}), "R[1]",
         "Erreur : Appels de fonctions trop imbriqués (plus de " + std::to_string(kMaxCallDepth) +
             " niveaux) : R (VARIABLES.TXT, ligne 12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message_of(c.formula, c.definitions), c.message);
    }
}

} // namespace
} // namespace norvique
