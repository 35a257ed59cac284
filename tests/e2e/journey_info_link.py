"""A click on the information link opens the address through the desktop's URL opener,
without waiting for the browser: the window goes on working at once."""

import os

import desktop
from desktop import wait_until


def journey(session):
    host = os.environ["NORVIQUE_E2E_INFO_HOST"]
    program = session.start()
    program.type_into_field("1+1")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 2.0")

    link = program.find("link", "Plus d'infos sur ")
    assert link.get_name() == "Plus d'infos sur " + host, link.get_name()
    program.click(link)
    wait_until(lambda: program.desktop.log("xdg-open.log"), "the URL opener to be called")
    assert program.desktop.log("xdg-open.log") == [f"https://{host}/?page_id=12574"], \
        program.desktop.log("xdg-open.log")
    assert program.field_text() == "1+1" and program.result_text() == "Résultat : 2.0"

    # The stand-in browser is still running; the window must not be waiting for it.
    program.focus_field()
    program.desktop.type_text("+3")
    program.press("push button", "Evaluer", timeout=10)
    program.wait_for_result("Résultat : 5.0", timeout=10)
    assert program.quit() == 0


desktop.run(journey)
