"""A user without a pointer: type the formula, leave the field with Ctrl+Tab (which goes
on from a check box too), Tab to "Evaluer" and press Space, Tab on to "Copier le résultat" and the memory with the result
still shown: copy, store in M2, recall RM2, keys only from start to end. With Orca running
(where it is installed), the result is spoken once Space has pressed "Evaluer"."""

import desktop
import orca as screen_reader
from desktop import has_state, wait_until


def press_space(program, button):
    program.desktop.key("space")
    wait_until(lambda: not has_state(button, "PRESSED"), f"{button.get_name()!r} to be released")


def journey(session):
    orca = screen_reader.OrcaSpeech(session) if screen_reader.installed() else None
    if orca is None:
        print("Orca is not installed (scripts/install-deps test): what it speaks is not checked")
    program = session.start()
    program.activate_window()
    field = program.field()
    wait_until(lambda: has_state(field, "FOCUSED"), "the formula field to have the focus at start")

    program.desktop.type_text("1250,40*1,2")
    wait_until(lambda: program.field_text() == "1250,40*1,2", "the typed formula in the field")
    program.desktop.key("ctrl+Tab")
    first_box = program.find("check box", "Deux décimales")
    wait_until(lambda: has_state(first_box, "FOCUSED"), "Ctrl+Tab to leave the field")
    # Ctrl+Tab goes on from a check box too, as the way out of the field does.
    program.desktop.key("ctrl+Tab")
    second_box = program.find("check box", "Séparateur de milliers")
    wait_until(lambda: has_state(second_box, "FOCUSED"), "Ctrl+Tab to leave the check box")

    evaluate = program.find("push button", "Evaluer")
    program.tab_to(evaluate)
    before = len(orca.spoken()) if orca else 0
    press_space(program, evaluate)
    program.wait_for_result("Résultat : 1 500.48")
    assert has_state(evaluate, "FOCUSED"), "the focus left Evaluer"
    if orca:
        said = orca.wait_to_speak("Résultat : 1 500.48", before)
        print(f"Orca spoke: {said}")

    copy = program.find("push button", "Copier le résultat")
    program.tab_to(copy)
    assert program.is_enabled(copy), "Copier le résultat is disabled on the way to it"
    press_space(program, copy)
    wait_until(lambda: program.desktop.clipboard() == "1500,48",
               f"the clipboard to hold 1500,48 (it holds {program.desktop.clipboard()!r})")

    store = program.find("push button", "M2")
    program.tab_to(store)
    assert program.result_text() == "Résultat : 1 500.48", program.result_text()
    press_space(program, store)
    wait_until(lambda: program.slot_text(2) == "1500.48", "M2 to hold 1500.48")
    assert program.file("MEMOIRE.TXT") == b"\n1500.48\n\n\n\n", program.file("MEMOIRE.TXT")

    recall = program.find("push button", "RM2")
    program.tab_to(recall)
    press_space(program, recall)
    wait_until(lambda: program.field_text() == "1250,40*1,21500.48",
               f"the recall in the field (it reads {program.field_text()!r})")
    assert program.quit() == 0


desktop.run(journey)
