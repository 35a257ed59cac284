"""The edit button writes the default definitions file, runs the text editor and waits for
it; the lists then offer what the user added, and the definitions evaluate."""

import desktop
from desktop import wait_until

DEFAULT_CONTENT = (b"' Ce fichier contient les variables et fonctions\n"
                   b"TxTVA_TN=20%\n"
                   b"TxTVA_TR=TxTVA_TN/2\n"
                   b"Calcul_TTC[Base;Taux]=Base*(1+Taux)\n"
                   b"FonctionA[x]=x^2\n"
                   b"FonctionB[y]=FonctionA[y]+10\n")


def journey(session):
    program = session.start(NORVIQUE_E2E_EDITOR_LINE="Nouvelle=5")
    functions, variables = program.combo_boxes()
    assert program.list_entries(functions) == [] and program.list_entries(variables) == []
    assert program.file("VARIABLES.TXT") is None

    # The stand-in editor sleeps before it appends its line: the lists can only offer the
    # new name if the window waited for the editor before refreshing them.
    # The press can be over before the command is: the window lets pending window-system
    # requests (and accessibility queries) through just before it starts the editor, so
    # what the command did is waited for, not taken from the button's state.
    program.press("push button", "Éditer les variables et fonctions personnalisées")
    wait_until(lambda: program.desktop.log("editor.log"), "the editor to start")
    assert [line.endswith("VARIABLES.TXT") for line in program.desktop.log("editor.log")] \
        == [True], program.desktop.log("editor.log")
    wait_until(lambda: program.file("VARIABLES.TXT") == DEFAULT_CONTENT + b"Nouvelle=5\n",
               "the editor's line in the file")
    wait_until(lambda: program.list_entries(variables) == ["TxTVA_TN", "TxTVA_TR", "Nouvelle"],
               "the variable list to offer the new name")
    assert program.list_entries(functions) == ["Calcul_TTC[Base;Taux]", "FonctionA[x]",
                                               "FonctionB[y]"], program.list_entries(functions)
    # Each list shows its first entry.
    assert (functions.get_name(), variables.get_name()) == ("Calcul_TTC[Base;Taux]", "TxTVA_TN")
    # The keep-above attribute, off while the editor ran, is back.
    wait_until(lambda: "_NET_WM_STATE_ABOVE" in program.wm_state(), "the window to be above")

    program.focus_field()
    program.desktop.type_text("2*")
    program.choose_entry(variables, "Nouvelle")
    wait_until(lambda: program.field_text() == "2*Nouvelle", "the chosen name in the field")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 10.0")

    program.press("push button", "RAZ formule")
    program.type_into_field("Calcul_TTC[100;TxTVA_TN]")
    wait_until(lambda: program.field_text() == "Calcul_TTC[100;TxTVA_TN]", "the call typed")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 120.0")

    # An existing file is opened as it is.
    program.press("push button", "Éditer les variables")
    wait_until(lambda: len(program.desktop.log("editor.log")) == 2, "the editor's second run")
    wait_until(lambda: program.file("VARIABLES.TXT") == DEFAULT_CONTENT + b"Nouvelle=5\n" * 2,
               "the second line in the file")
    assert program.quit() == 0


desktop.run(journey)
