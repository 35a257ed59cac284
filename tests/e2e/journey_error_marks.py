"""Errors are shown in red, and the characters at fault are marked in the formula field
(yellow background, red text): the unmatched "(", the zero denominator."""

import desktop
from desktop import wait_until
from marks import marked_positions


def evaluate(program, formula, expected):
    program.press("push button", "RAZ formule")
    wait_until(lambda: program.field_text() == "", "the field to be cleared")
    program.type_into_field(formula)
    wait_until(lambda: program.field_text() == formula, f"{formula!r} in the field")
    program.press("push button", "Evaluer")
    program.wait_for_result(expected)
    label = program.result_label()
    wait_until(lambda: program.red_pixels(label) > 0, f"{expected!r} to be drawn in red")


def journey(session):
    program = session.start()
    evaluate(program, "(1+2", "Erreur : Problème de parenthèses ou syntaxe")
    assert marked_positions(program) == [0], marked_positions(program)
    assert not program.is_enabled(program.find("push button", "Copier le résultat"))

    evaluate(program, "  1/0", "Erreur : Division par zéro détectée")
    assert marked_positions(program) == [4], marked_positions(program)

    # Closing the parenthesis gives a result; the old mark stays on its character.
    evaluate(program, "(1+2", "Erreur : Problème de parenthèses ou syntaxe")
    program.focus_field()
    program.desktop.key("End", "parenright")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 3.0")
    assert marked_positions(program) == [0], marked_positions(program)
    assert program.quit() == 0


desktop.run(journey)
