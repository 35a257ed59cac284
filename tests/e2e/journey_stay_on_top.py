""""Afficher l'appli en premier plan" switches the window manager's keep-above state of the
window, both ways, without moving the window."""

import desktop
from desktop import wait_until

ABOVE = "_NET_WM_STATE_ABOVE"


def journey(session):
    program = session.start()
    wait_until(lambda: ABOVE in program.wm_state(), "the window to start above the others")
    window, place = program.window_id(), program.geometry()

    assert program.toggle("Afficher l'appli en premier plan") is False
    wait_until(lambda: ABOVE not in program.wm_state(), "keep-above to be switched off")
    assert program.toggle("Afficher l'appli en premier plan") is True
    wait_until(lambda: ABOVE in program.wm_state(), "keep-above to be switched on again")

    assert program.window_id() == window, "the window was recreated"
    assert program.geometry() == place, f"the window moved: {place} -> {program.geometry()}"
    # Still the working window it was.
    program.type_into_field("6*7")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 42.0")
    assert program.quit() == 0


desktop.run(journey)
