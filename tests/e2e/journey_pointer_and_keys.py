"""Used with the real pointer and keyboard: a click on a button or a list leaves the
keyboard in the formula, undo and redo work on the text, a closed list inserts nothing
while browsing, and the Menu key empties the result like any key."""

import subprocess

import desktop
from desktop import wait_until
from marks import marked_positions


def set_clipboard(program, text):
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                   env=program.desktop.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=10, check=True)


def field_reads(program, text):
    wait_until(lambda: program.field_text() == text,
               f"the field to read {text!r} (it reads {program.field_text()!r})")


def click_button(program, name):
    program.click(program.find("push button", name))


def journey(session):
    session.write("VARIABLES.TXT", "F[x]=x*2\nG[y]=y+1\n")
    program = session.start()
    program.activate_window()
    field = program.field()

    # Click Evaluer, then type: the keys reach the formula, Space presses nothing.
    program.click(field)
    program.desktop.type_text("2+3")
    field_reads(program, "2+3")
    click_button(program, "Evaluer")
    program.wait_for_result("Résultat : 5.0")
    program.desktop.type_text("*4 + 1")
    field_reads(program, "2+3*4 + 1")
    assert program.file("JOURNALISATION.TXT") == b"2+3 = 5\n", program.file("JOURNALISATION.TXT")

    # Click Insérer, then Space: one insertion, then a blank.
    click_button(program, "Insérer le dernier résultat")
    field_reads(program, "2+3*4 + 15")
    program.desktop.key("space")
    field_reads(program, "2+3*4 + 15 ")

    # Undo and redo after typing and after a paste.
    click_button(program, "RAZ formule")
    field_reads(program, "")
    program.desktop.type_text("abc")
    field_reads(program, "abc")
    program.desktop.key("ctrl+z")
    field_reads(program, "")
    program.desktop.key("ctrl+y")
    field_reads(program, "abc")
    set_clipboard(program, "12")
    program.desktop.key("ctrl+v")
    field_reads(program, "abc12")
    program.desktop.key("ctrl+z")
    field_reads(program, "abc")

    # After an error the marks stay on their character through undo and redo of later
    # typing (typed at the start, so it is a step of its own).
    click_button(program, "RAZ formule")
    program.desktop.type_text("(1+2")
    field_reads(program, "(1+2")
    click_button(program, "Evaluer")
    program.wait_for_result("Erreur : Problème de parenthèses ou syntaxe")
    assert marked_positions(program) == [0], marked_positions(program)
    program.desktop.key("Home")
    program.desktop.type_text("1*")
    field_reads(program, "1*(1+2")
    assert marked_positions(program) == [2], marked_positions(program)
    program.desktop.key("ctrl+z")
    field_reads(program, "(1+2")
    assert marked_positions(program) == [0], marked_positions(program)
    program.desktop.key("ctrl+y")
    field_reads(program, "1*(1+2")
    assert marked_positions(program) == [2], marked_positions(program)

    # A focused, closed list: Up opens it, a letter does nothing; only a choice inserts.
    click_button(program, "RAZ formule")
    functions = program.combo_boxes()[0]
    program.choose_entry(functions, "G[y]")
    field_reads(program, "G[y]")
    # The keyboard way there: Ctrl+Tab leaves the field, Tab goes on past the options, the
    # buttons and the edit button.
    program.click(program.field())
    program.desktop.key("ctrl+Tab")
    for _ in range(20):
        if desktop.has_state(functions, "FOCUSED"):
            break
        program.desktop.key("Tab")
    wait_until(lambda: desktop.has_state(functions, "FOCUSED"), "the list to have the focus")
    program.desktop.key("Up")
    wait_until(lambda: program._popup_open(functions), "Up to open the list")
    program.desktop.key("Escape")
    wait_until(lambda: not program._popup_open(functions), "the list to close")
    program.desktop.key("g", "f")
    assert program.field_text() == "G[y]", program.field_text()

    # The Menu key in the field empties the result, as every key does.
    click_button(program, "RAZ formule")
    program.desktop.type_text("1+1")
    click_button(program, "Evaluer")
    program.wait_for_result("Résultat : 2.0")
    program.desktop.key("Menu")
    wait_until(lambda: program.result_text() == "", "the Menu key to empty the result")
    program.desktop.key("Escape")
    assert not program.is_enabled(program.find("push button", "Copier le résultat"))
    assert program.quit() == 0


desktop.run(journey)
