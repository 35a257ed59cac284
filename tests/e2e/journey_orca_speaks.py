"""With Debian's screen reader, Orca, running on the desktop: a result and then an error are
spoken as they appear, read from what Orca's debug output says it speaks. Skipped where
Orca is not installed."""

import sys

import desktop
import orca as screen_reader


def journey(session):
    orca = screen_reader.OrcaSpeech(session)
    program = session.start()
    program.type_into_field("1+1")
    before = len(orca.spoken())
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 2.0")
    said = orca.wait_to_speak("Résultat : 2.0", before)
    print(f"Orca spoke: {said}")

    program.focus_field()
    program.desktop.type_text("+")
    before = len(orca.spoken())
    program.press("push button", "Evaluer")
    error = "Erreur : Opérande manquant après « + »"
    program.wait_for_result(error)
    said = orca.wait_to_speak(error, before)
    print(f"Orca spoke: {said}")
    assert program.quit() == 0


if not screen_reader.installed():
    print("Orca is not installed (scripts/install-deps test): skipped")
    sys.exit(desktop.SKIP)
desktop.run(journey)
