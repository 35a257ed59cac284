"""Accented letters and the euro sign typed on the keyboard reach the formula intact, and
a variable with an accented name evaluates."""

import desktop
from desktop import wait_until


def journey(session):
    session.write("VARIABLES.TXT", "Prix_été=12\nÉcart_ç=3\n")
    program = session.start()
    program.type_into_field("Éditer é ç € è à")
    wait_until(lambda: program.field_text() == "Éditer é ç € è à",
               "the accented text in the field", timeout=15)

    program.press("push button", "RAZ formule")
    program.type_into_field("Prix_été*2+Écart_ç")
    wait_until(lambda: program.field_text() == "Prix_été*2+Écart_ç", "the formula typed")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 27.0")
    assert program.file("JOURNALISATION.TXT") == "Prix_été*2+Écart_ç = 27\n".encode()
    assert program.quit() == 0


desktop.run(journey)
