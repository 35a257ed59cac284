"""What a screen reader gets over AT-SPI: the window is a frame named by its title; each new
result or error comes as the result notification being shown, with its text, which is what
Orca speaks (an emptied label says nothing); the information link is reached with Tab and
opened with Return, through the desktop's URL opener."""

import os

import desktop
from desktop import has_state, wait_until


class ShownNotifications:
    """The notifications the program says are shown, as a screen reader hears of them."""

    def __init__(self):
        from gi.repository import GLib

        self.context = GLib.MainContext.default()
        self.heard = []
        self.listener = desktop.atspi().EventListener.new(self._on_event)
        self.listener.register("object:state-changed:showing")

    def _on_event(self, event):
        source = event.source
        if event.detail1 == 1 and source.get_role_name() == "notification":
            self.heard.append(source.get_name())

    def pump(self):
        while self.context.iteration(False):
            pass
        return self.heard

    def wait_for(self, count, what):
        return wait_until(lambda: len(self.pump()) >= count and self.heard, what)


def evaluate(program, formula):
    program.press("push button", "RAZ formule")
    wait_until(lambda: program.field_text() == "", "the field to be cleared")
    program.type_into_field(formula)
    wait_until(lambda: program.field_text() == formula, f"{formula!r} in the field")
    program.press("push button", "Evaluer")


def journey(session):
    # Listening before the program starts, as a screen reader already running does.
    shown = ShownNotifications()
    program = session.start()

    window = program.app.get_child_at_index(0)
    assert window.get_role_name() == "frame", window.get_role_name()
    assert window.get_name() == "Norvique v1.0beta du 05/10/2024", window.get_name()

    evaluate(program, "1+1")
    program.wait_for_result("Résultat : 2.0")
    shown.wait_for(1, "the result to be announced")
    evaluate(program, "(1+2")
    program.wait_for_result("Erreur : Problème de parenthèses ou syntaxe")
    shown.wait_for(2, "the error to be announced")
    assert shown.pump() == ["Résultat : 2.0", "Erreur : Problème de parenthèses ou syntaxe"], \
        shown.heard

    # A key press empties the label: nothing is announced for it.
    program.focus_field()
    program.desktop.key("End", "BackSpace")
    wait_until(lambda: program.result_text() == "", "the result label to be emptied")
    program.press("push button", "Evaluer")  # "(1+" : another error, announced in turn
    shown.wait_for(3, "the next error to be announced")
    assert shown.pump()[2:] == [program.result_text()], shown.heard
    assert program.result_text().startswith("Erreur"), program.result_text()

    # The keyboard alone: out of the field, Tab by Tab to the link, Return opens it.
    link = program.find("link", "Plus d'infos sur ")
    program.activate_window()
    program.focus_field()
    program.desktop.key("ctrl+Tab")
    for _ in range(40):
        try:
            wait_until(lambda: has_state(link, "FOCUSED"), "the link's focus", timeout=0.4)
            break
        except desktop.Timeout:
            program.desktop.key("Tab")
    assert has_state(link, "FOCUSED"), "Tab never reached the information link"
    program.desktop.key("Return")
    host = os.environ["NORVIQUE_E2E_INFO_HOST"]
    wait_until(lambda: program.desktop.log("xdg-open.log"), "the URL opener to be called")
    assert program.desktop.log("xdg-open.log") == [f"https://{host}/?page_id=12574"], \
        program.desktop.log("xdg-open.log")
    assert program.quit() == 0


desktop.run(journey)
