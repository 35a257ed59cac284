/*
 * Builds the French wording of the failures met while reading or computing a formula, either as a
 * FormulaError with its kind or as a bare string. Names and quoted tokens are repeated through
 * shown_name, which bounds their length and spells out what the eye cannot see. Some errors also
 * record where their description repeats a piece of the computed text, and with_typed_quotes uses
 * those records to swap in other text. The records are byte positions in the description: adding
 * words at its end keeps them right, adding words in front does not. FunctionChain gathers
 * function names from the innermost outwards and writes them in the reverse order ahead of the
 * inner message.
 */
#include "evaluator_messages.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "notation.h"
#include "text.h"
#include "work_budget.h"

namespace norvique::messages {

namespace {

// Counts characters of the source text, not bytes of the result: a hidden character written out as
// "U+200B" uses up one of the 40, so a shown name can be longer than this.
constexpr std::size_t kShownCharacters = 40;

// Past this many functions a chain of "Erreur dans la fonction" names only its ends.
constexpr std::size_t kChainEndNames = 4;

// Pads to four hexadecimal digits and lets longer codes grow: 0x9 gives "U+0009", 0xE0001 gives
// "U+E0001". Even eight digits with the prefix and the final zero take 11 bytes of the buffer.
std::string code_point_name(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

std::string byte_name(unsigned char byte) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "octet 0x%02X", static_cast<unsigned>(byte));
    return buffer;
}

// The byte length of the UTF-8 character at `pos`, 0 when the bytes there are none.
std::size_t character_length(std::string_view text, std::size_t pos) {
    // `pos` must lie inside the text, since the byte there is read unchecked.
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte alone proposes a length, and the validity test below settles it. A stray
    // continuation byte such as 0x82 is proposed as 2 and then refused; a three-byte lead with one
    // byte after it at the end of the text runs past the size and gives 0 too.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || (pos + length <= text.size() && is_valid_utf8(text.substr(pos, length)))) {
        return length;
    }
    return 0;
}

} // namespace

bool is_hidden_character(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return true; // controls
    }
    if (c != U' ' && is_white_space(c)) {
        return true; // a blank that cannot be told from the plain one
    }
    // Format characters and fillers that show nothing, the bidirectional marks, embeddings,
    // overrides and isolates among them: one of those reorders the whole message around it.
    static constexpr CodePointRange kHidden[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    // Both ends of a range belong to it: U+200E is caught by 0x200B to 0x200F.
    for (const CodePointRange& range : kHidden) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

// Walks the text one character at a time, so the cut never falls inside a UTF-8 sequence. A byte
// that starts no valid character is named, as in "octet 0xE9", and the walk resumes at the very
// next byte, so that one bad byte does not hide the good text after it.
std::string shown_name(std::string_view text) {
    std::string out;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size() && count < kShownCharacters) {
        const char byte = text[pos];
        // Bytes of 0x80 and above fail this test whether char is signed (they are negative) or not
        // (they exceed 0x7F), and so reach the UTF-8 path.
        if (byte >= 0x20 && byte < 0x7F) { // the usual case: a visible ASCII character
            out += byte;
            ++pos;
            ++count;
            continue;
        }
        const std::size_t length = character_length(text, pos);
        if (length == 0) {
            out += byte_name(static_cast<unsigned char>(text[pos]));
            ++pos;
        } else {
            // Decoding works on a position of its own, because `pos` must still mark the start of
            // the character for the copy below.
            std::size_t next = pos;
            const char32_t c = decode_utf8(text, next);
            if (is_hidden_character(c)) {
                out += code_point_name(c);
            } else {
                out.append(text.substr(pos, length));
            }
            pos += length;
        }
        ++count;
    }
    // The mark appears only when something was left out: 40 characters are shown whole, 41 become
    // the first 40 and "…".
    if (pos < text.size()) {
        out += "…";
    }
    return out;
}

namespace {

// An unrecognised character: shown as itself when it can be seen, else by its code.
std::string character_shown(std::string_view character) {
    if (!is_valid_utf8(character)) {
        return byte_name(static_cast<unsigned char>(character[0]));
    }
    std::size_t pos = 0;
    if (is_hidden_character(decode_utf8(character, pos))) {
        return shown_name(character);
    }
    return "« " + std::string(character) + " »";
}

// The shift divides by 1,048,576 and rounds down, so 3,145,728 bytes count as 3 and a limit
// between two whole values is announced as the lower one.
std::string megabytes(std::uint64_t bytes) {
    return grouped_count(bytes >> 20) + " Mo";
}

// Leaves the error's quotes empty, so with_typed_quotes gives back such a description unchanged.
FormulaError syntax(std::string description) {
    return {ErrorKind::syntax_error, std::move(description)};
}

std::string_view slice(std::string_view text, const tokens::Token& token) {
    return text.substr(token.begin, token.end - token.begin);
}

} // namespace

std::string quoted(std::string_view text, const tokens::Token& token) {
    if (token.kind == tokens::TokenKind::line_break) {
        return "« saut de ligne »";
    }
    return "« " + shown_name(slice(text, token)) + " »";
}

FormulaError empty_formula() {
    return syntax("Formule vide");
}

namespace {

// What to type instead, for the characters that French keyboards and pasted French numbers
// bring: a superscript digit is what the AZERTY dead key "^" makes of the digit after it;
// no-break and thin spaces are what French texts group the digits of a number with.
std::string_view what_to_type_instead(std::string_view character) {
    if (!is_valid_utf8(character)) {
        return {};
    }
    std::size_t pos = 0;
    const char32_t c = decode_utf8(character, pos);
    // The superscripts 1, 2 and 3 have codes apart from the other digits, hence the three separate
    // tests before the range.
    if (c == U'\u00B9' || c == U'\u00B2' || c == U'\u00B3' || (c >= U'\u2070' && c <= U'\u2079')) {
        return " (pour une puissance, tapez ^ puis une espace, puis l'exposant : 2^10)";
    }
    if (c == U'\u00A0' || c == U'\u202F' || c == U'\u2009' || c == U'\u2007') {
        return " (pas de séparateur de milliers dans un nombre : écrivez 1250,40)";
    }
    return {};
}

} // namespace

FormulaError unknown_character(std::string_view text, const tokens::Token& token) {
    const std::string_view character = slice(text, token);
    return syntax("Caractère non reconnu : " + character_shown(character) +
                  std::string(what_to_type_instead(character)));
}

namespace {

// A syntax error's description, put together piece by piece, that remembers where it
// repeats a token of the computed text.
class SyntaxDescription {
public:
    // Keeps a view of the text, not a copy: the text must outlive the builder. The calls chain by
    // reference, and take() ends the chain by moving the error out, after which the builder holds
    // nothing to rely on.
    explicit SyntaxDescription(std::string_view text) : text_(text) {}

    SyntaxDescription& add(std::string_view words) {
        error_.description += words;
        return *this;
    }
    // The token in guillemets; a line break is named in words, the same whatever typed it.
    SyntaxDescription& quote(const tokens::Token& token) {
        // A line break is worded without a record in `quotes`, so entries in `quotes` can be fewer
        // than the tokens mentioned.
        if (token.kind == tokens::TokenKind::line_break) {
            return add(quoted(text_, token));
        }
        add("« ");
        name(token);
        return add(" »");
    }
    // The token's text as shown_name shows it.
    SyntaxDescription& name(const tokens::Token& token) {
        // Measured before the append, so that the record covers the shown text and not its
        // guillemets. For a token "007" in "Nombre incorrect : « 007 »", `at` is 22 (19 bytes of
        // words, 3 for "« ") and the length is 3; `begin` and `end` refer to the computed text
        // instead.
        const std::size_t at = error_.description.size();
        error_.description += shown_name(slice(text_, token));
        error_.quotes.push_back({token.begin, token.end, at, error_.description.size() - at});
        return *this;
    }
    FormulaError take() { return std::move(error_); }

private:
    std::string_view text_;
    FormulaError error_{ErrorKind::syntax_error, {}};
};

} // namespace

FormulaError leading_zero(std::string_view text, const tokens::Token& token) {
    return SyntaxDescription(text)
        .add("Nombre incorrect : ")
        .quote(token)
        .add(" (zéro en tête)")
        .take();
}

FormulaError line_break_outside_parentheses(std::string_view text, const tokens::Token& previous) {
    return SyntaxDescription(text)
        .add("Saut de ligne hors parenthèses après ")
        .quote(previous)
        .take();
}

// A null `previous` means that nothing stands before the token.
FormulaError operator_misplaced(std::string_view text, const tokens::Token& token,
                                const tokens::Token* previous) {
    SyntaxDescription description(text);
    description.add("Syntaxe incorrecte : ").quote(token);
    if (previous == nullptr) {
        description.add(" en début de formule");
    } else {
        description.add(" après ").quote(*previous);
    }
    return description.take();
}

FormulaError operand_missing(std::string_view text, const tokens::Token& previous) {
    return SyntaxDescription(text).add("Opérande manquant après ").quote(previous).take();
}

FormulaError operator_missing(std::string_view text, const tokens::Token& previous,
                              const tokens::Token& token) {
    SyntaxDescription description(text);
    description.add("Opérateur manquant entre ").quote(previous).add(" et ").quote(token);
    if (previous.kind == tokens::TokenKind::word && token.kind == tokens::TokenKind::open) {
        // "sqrt(2)", "Calcul_TTC(100;20%)": a call written as in other calculators.
        description.add(" : une fonction s'appelle avec des crochets, ").name(previous).add("[…]");
    }
    return description.take();
}

FormulaError empty_parentheses() {
    return syntax("Parenthèses vides : « () »");
}

FormulaError closing_without_opening() {
    return syntax("Parenthèse fermante sans ouvrante");
}

FormulaError opening_without_closing() {
    return syntax("Parenthèse ouvrante sans fermante");
}

FormulaError text_too_long() {
    return {ErrorKind::overflow, "Formule trop longue"};
}

// Records its quote by hand, in the same form as SyntaxDescription::name, because that builder
// only makes syntax errors. `begin` must not exceed the size of the text, or substr throws.
FormulaError unknown_name(std::string_view text, std::size_t begin, std::size_t length) {
    FormulaError error{ErrorKind::unknown_name, "Nom inconnu : "};
    const std::size_t at = error.description.size();
    error.description += shown_name(text.substr(begin, length));
    error.quotes.push_back({begin, begin + length, at, error.description.size() - at});
    return error;
}

std::string unknown_name_from(std::string_view word, std::string_view typed) {
    return "Nom inconnu : " + shown_name(word) + ", venu de « " + shown_name(typed) + " »";
}

FormulaError malformed_number(std::string_view number) {
    return syntax("Nombre incorrect : « " + shown_name(number) + " »");
}

FormulaError formula_too_large() {
    return {ErrorKind::overflow, "Formule trop longue : plus de " + megabytes(kMaxFormulaBytes)};
}

FormulaError too_much_to_evaluate() {
    return {ErrorKind::overflow,
            "Calcul trop long : plus de " + megabytes(kMaxEvaluatedBytes) + " de texte à calculer"};
}

FormulaError too_many_variables() {
    return {ErrorKind::definition_error,
            "Trop de variables : plus de " + grouped_count(kMaxVariables) + " à calculer"};
}

FormulaError computation_failure(arithmetic::StepOutcome status) {
    using arithmetic::StepOutcome;
    switch (status) {
    case StepOutcome::division_by_zero:
        return {ErrorKind::division_by_zero, "Division par zéro"};
    case StepOutcome::zero_to_negative_power:
        return {ErrorKind::division_by_zero,
                "Division par zéro : zéro élevé à une puissance négative"};
    case StepOutcome::non_real_result:
        return {ErrorKind::non_real_result,
                "Résultat non réel : puissance fractionnaire d'un nombre négatif"};
    case StepOutcome::budget_exhausted:
        return {ErrorKind::overflow, "Calcul trop volumineux"};
    // Neither has a case text of its own: both leave the switch for the general "Nombre trop
    // grand".
    case StepOutcome::overflow:
    case StepOutcome::ok:
        break;
    }
    return {ErrorKind::overflow, "Nombre trop grand"};
}

std::string undefined_function(std::string_view name) {
    return "Fonction non définie : " + shown_name(name);
}

std::string wrong_argument_count(std::string_view name) {
    return "Nombre d'arguments incorrect pour la fonction " + shown_name(name);
}

std::string calls_too_deep(std::string_view name, int depth) {
    return "Appels de fonctions trop imbriqués (plus de " + std::to_string(depth) +
           " niveaux) : " + shown_name(name);
}

std::string inside_variable(std::string_view name, std::string_view inner) {
    std::string out = "Erreur dans la variable " + shown_name(name) + ": ";
    out += inner;
    return out;
}

// Entry i of `typed` replaces quote i, so the two lists must be in step and the quotes in rising
// order of position. With "Nom inconnu : ab", a quote at 14 of length 2 and "x" typed, the result
// is "Nom inconnu : x". When `typed` is shorter, the remaining quotes keep their wording.
std::string with_typed_quotes(const FormulaError& error,
                              const std::vector<std::string_view>& typed) {
    std::string out;
    std::size_t kept_from = 0;
    for (std::size_t i = 0; i < error.quotes.size() && i < typed.size(); ++i) {
        const QuotedText& quote = error.quotes[i];
        out.append(error.description, kept_from, quote.at - kept_from);
        out += shown_name(typed[i]);
        kept_from = quote.at + quote.length;
    }
    out.append(error.description, kept_from);
    return out;
}

// The addition goes at the end, which leaves the recorded quote positions valid.
FormulaError in_formula(FormulaError error) {
    if (error.kind == ErrorKind::unknown_name) {
        error.description += ", à définir dans ";
        error.description += kDefinitionsFile;
    }
    return error;
}

std::string at_definition_line(std::string description, std::size_t line) {
    if (line != 0) {
        description += " (";
        description += kDefinitionsFile;
        description += ", ligne " + std::to_string(line) + ")";
    }
    return description;
}

void FunctionChain::wrap(std::string_view name) {
    names_.push_back(shown_name(name));
}

std::string FunctionChain::description() const {
    std::string out;
    const auto add = [&](const std::string& name) {
        out += "Erreur dans la fonction ";
        out += name;
        out += ": ";
    };
    // Innermost first in names_, outermost first in the text.
    const std::size_t count = names_.size();
    // Eight names are still written in full. With nine, names_[8] to names_[5] come first, the
    // marker counts one left out (names_[4]), and names_[3] to names_[0] follow.
    const bool cut = count > 2 * kChainEndNames;
    // Without a cut this is 0, so the first loop writes the entire chain by itself.
    const std::size_t outer_end = cut ? count - kChainEndNames : 0;
    for (std::size_t i = count; i > outer_end; --i) {
        add(names_[i - 1]);
    }
    if (cut) {
        const std::size_t left_out = count - 2 * kChainEndNames;
        out += "[… " + std::to_string(left_out) +
               (left_out == 1 ? " fonction intermédiaire non détaillée …] "
                              : " fonctions intermédiaires non détaillées …] ");
        for (std::size_t i = kChainEndNames; i > 0; --i) {
            add(names_[i - 1]);
        }
    }
    out += inner_;
    return out;
}

} // namespace norvique::messages
