"""Undo with real keys across an evaluation: what is typed after "Evaluer" is taken back
by one Ctrl+Z, and what was typed before it by the next one."""

import desktop
from desktop import wait_until


def field_reads(program, text):
    wait_until(lambda: program.field_text() == text,
               f"the field to read {text!r} (it reads {program.field_text()!r})")


def journey(session):
    program = session.start()
    program.activate_window()
    program.click(program.field())
    program.desktop.type_text("(1+2")
    field_reads(program, "(1+2")
    program.click(program.find("push button", "Evaluer"))
    program.wait_for_result("Erreur : Problème de parenthèses ou syntaxe")
    program.desktop.type_text(" +3")
    field_reads(program, "(1+2 +3")
    program.desktop.key("ctrl+z")
    field_reads(program, "(1+2")
    program.desktop.key("ctrl+z")
    field_reads(program, "")
    program.desktop.key("ctrl+y")
    field_reads(program, "(1+2")
    assert program.quit() == 0


desktop.run(journey)
