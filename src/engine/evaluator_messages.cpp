#include "evaluator_messages.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "text.h"
#include "work_budget.h"

namespace norvique::messages {

namespace {

constexpr std::size_t kShownCharacters = 40;

// The first characters of a (valid UTF-8) text, with "…" when some were left out.
std::string shortened(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size() && count < kShownCharacters) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
            ++pos;
        }
        ++count;
    }
    std::string out(text.substr(0, pos));
    if (pos < text.size()) {
        out += "…";
    }
    return out;
}

std::string code_point_name(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// An unrecognised character: shown as itself when it can be seen, else by its code.
std::string character_shown(std::string_view character) {
    if (!is_valid_utf8(character)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "octet 0x%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(character[0])));
        return buffer;
    }
    std::size_t pos = 0;
    const char32_t c = decode_utf8(character, pos);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || is_white_space(c) || c == 0xFEFF ||
        (c >= 0x200B && c <= 0x200F)) {
        return code_point_name(c);
    }
    return "« " + std::string(character) + " »";
}

// A count with its thousands apart, as the user reads it: "100 000".
std::string grouped(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ' ';
        }
        out += digits[i];
    }
    return out;
}

std::string megabytes(std::uint64_t bytes) {
    return grouped(bytes >> 20) + " Mo";
}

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
    return "« " + shortened(slice(text, token)) + " »";
}

FormulaError empty_formula() {
    return syntax("Formule vide");
}

FormulaError unknown_character(std::string_view text, const tokens::Token& token) {
    return syntax("Caractère non reconnu : " + character_shown(slice(text, token)));
}

FormulaError leading_zero(std::string_view text, const tokens::Token& token) {
    return syntax("Nombre incorrect : " + quoted(text, token) + " (zéro en tête)");
}

FormulaError line_break_outside_parentheses(std::string_view text, const tokens::Token& previous) {
    return syntax("Saut de ligne hors parenthèses après " + quoted(text, previous));
}

FormulaError operator_misplaced(std::string_view text, const tokens::Token& token,
                                const tokens::Token* previous) {
    if (previous == nullptr) {
        return syntax("Syntaxe incorrecte : " + quoted(text, token) + " en début de formule");
    }
    return syntax("Syntaxe incorrecte : " + quoted(text, token) + " après " +
                  quoted(text, *previous));
}

FormulaError operand_missing(std::string_view text, const tokens::Token& previous) {
    return syntax("Opérande manquant après " + quoted(text, previous));
}

FormulaError operator_missing(std::string_view text, const tokens::Token& previous,
                              const tokens::Token& token) {
    return syntax("Opérateur manquant entre " + quoted(text, previous) + " et " +
                  quoted(text, token));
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

FormulaError unknown_name(std::string_view word) {
    return {ErrorKind::unknown_name, "Nom inconnu : " + shortened(word)};
}

FormulaError malformed_number(std::string_view number) {
    return syntax("Nombre incorrect : « " + shortened(number) + " »");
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
            "Trop de variables : plus de " + grouped(kMaxVariables) + " à calculer"};
}

FormulaError computation_failure(arithmetic::Status status) {
    using arithmetic::Status;
    switch (status) {
    case Status::division_by_zero:
        return {ErrorKind::division_by_zero, "Division par zéro"};
    case Status::zero_to_negative_power:
        return {ErrorKind::division_by_zero,
                "Division par zéro : zéro élevé à une puissance négative"};
    case Status::non_real_result:
        return {ErrorKind::non_real_result,
                "Résultat non réel : puissance fractionnaire d'un nombre négatif"};
    case Status::budget_exhausted:
        return {ErrorKind::overflow, "Calcul trop volumineux"};
    case Status::overflow:
    case Status::ok:
        break;
    }
    return {ErrorKind::overflow, "Nombre trop grand"};
}

} // namespace norvique::messages
