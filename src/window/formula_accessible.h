#pragma once
// The formula field as screen readers see it: its text, cursor and selection, editable,
// with the error marks given as the text attributes of their characters (they are drawn
// over the text, so the toolkit's own text interface would not tell them).

namespace norvique {

// Once per program; every formula field then answers through it.
void install_formula_accessibility();

} // namespace norvique
