"""Typing a formula with a decimal comma, evaluating it and copying the result: the
clipboard gets the French text, the journal the entry; a key press then hides the result."""

import desktop
from desktop import wait_until


def journey(session):
    program = session.start()
    copy = program.find("push button", "Copier le résultat")
    assert not program.is_enabled(copy), "copy is enabled before any result"

    program.type_into_field("1,5 + 2")
    wait_until(lambda: program.field_text() == "1,5 + 2", "the typed formula in the field")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 3.5")
    label = program.result_label()
    assert program.red_pixels(label) == 0, "a result is drawn in red"

    program.press("push button", "Copier le résultat")
    wait_until(lambda: program.desktop.clipboard() == "3,5", "the clipboard to hold 3,5")
    assert program.file("JOURNALISATION.TXT") == b"1.5 + 2 = 3,5\n", \
        program.file("JOURNALISATION.TXT")

    # Any key in the field takes the result away and disables copying.
    program.focus_field()
    program.desktop.key("End", "space")
    wait_until(lambda: program.result_text() == "", "the result label to be emptied")
    assert not program.is_enabled(copy), "copy stays enabled after a key press"
    assert program.quit() == 0


desktop.run(journey)
