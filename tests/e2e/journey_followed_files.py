"""Two windows on the same folder, and a script: what one window stores shows in the other
one's slot labels, and a definitions file changed by a script shows in both windows' lists,
without any command; the second window's own result label and buttons stay as they were."""

import os

import desktop
from desktop import wait_until


def journey(session):
    session.write("VARIABLES.TXT", "Taux=20%\n")
    first = session.start()
    second = session.start()
    assert second.slot_text(2) == "(Vide)"

    first.type_into_field("6*7")
    first.press("push button", "Evaluer")
    first.wait_for_result("Résultat : 42.0")
    first.press("push button", "M2")
    wait_until(lambda: first.slot_text(2) == "42", "the first window's slot")
    wait_until(lambda: second.slot_text(2) == "42", "the second window's slot to follow")
    assert second.is_enabled(second.find("push button", "RM2"))
    assert not second.is_enabled(second.find("push button", "M2"))
    assert second.result_text() == ""

    # A script rewrites the definitions, as an editor saving through a new file does.
    path = session.workdir + "/VARIABLES.TXT"
    with open(path + ".new", "w") as out:
        out.write("Taux=20%\nRemise=5%\nTriple[y]=3*y\n")
    os.replace(path + ".new", path)
    for program in (first, second):
        functions, variables = program.combo_boxes()
        wait_until(lambda: program.list_entries(variables) == ["Taux", "Remise"],
                   "the variable list to follow the file")
        assert program.list_entries(functions) == ["Triple[y]"]
    first.wait_for_result("Résultat : 42.0", timeout=1)
    assert first.is_enabled(first.find("push button", "Copier le résultat"))

    # RM2 in the second window inserts what the first one stored.
    second.press("push button", "RM2")
    wait_until(lambda: second.field_text() == "42", "the recalled slot in the field")
    assert first.quit() == 0
    assert second.quit() == 0


desktop.run(journey)
