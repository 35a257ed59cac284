"""On a 1280x720 screen at scale factor 2 (640x360 in the window's own pixels) the window
fits the screen, and every control can be reached with the keyboard alone: Tab brings each
into view, on the screen, and a control reached so works with the pointer too."""

import os
import time

import desktop
from desktop import wait_until

WIDTH, HEIGHT = 1280, 720


class LaptopDesktop(desktop.Desktop):
    """The journeys' desktop on a 1280x720 screen."""

    def spawn(self, argv, env=None, cwd=None, **options):
        if argv and argv[0] == "Xvfb" and "-screen" in argv:
            argv = list(argv)
            argv[argv.index("-screen") + 2] = f"{WIDTH}x{HEIGHT}x24"
        return super().spawn(argv, env=env, cwd=cwd, **options)


def focused(program):
    found = [node for node in program.all_accessibles()
             if desktop.has_state(node, "FOCUSED") and node.get_role_name() != "frame"]
    return found[0] if found else None


def on_screen(box, scale):
    """Whole on the screen; a control wider than the screen (the formula field, at this
    scale) from its left edge on, where its text begins."""
    x, y, width, height = (round(value * scale) for value in box)
    return (x >= 0 and y >= 0 and y + height <= HEIGHT
            and (x + width <= WIDTH or width > WIDTH))


def accessible_scale(program):
    """Screen pixels per unit of the accessibility layer's extents: Qt 6.4 gives them in the
    window's own pixels, which the scale factor makes two screen pixels wide."""
    frame = program.app.get_child_at_index(0)
    return program.geometry()[2] / program.extents(frame)[2]


def journey(session):
    session.write("MEMOIRE.TXT", "1\n2\n3\n4\n5\n")
    session.write("VARIABLES.TXT", "Taux=20%\nDouble[x]=2*x\n")
    program = session.start(QT_SCALE_FACTOR="2")
    shots = os.path.abspath(desktop.sys.argv[2] if len(desktop.sys.argv) > 2 else "shots")
    os.makedirs(shots, exist_ok=True)
    x, y, width, height = program.geometry()
    assert x >= 0 and y >= 0 and x + width <= WIDTH and y + height <= HEIGHT, \
        f"the window at {x},{y} {width}x{height} leaves the {WIDTH}x{HEIGHT} screen"
    program.desktop.screenshot(os.path.join(shots, "small_screen_start.png"))

    program.type_into_field("6*7")
    wait_until(lambda: program.field_text() == "6*7", "the formula typed")
    # A result first, so that copy and M1 to M5 are enabled, hence on the Tab chain.
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 42.0")
    # Into the Tab chain without a key press in the field, which would disable them again.
    first = program.find("check box", "Deux décimales")
    program.do(first, "SetFocus")
    wait_until(lambda: desktop.has_state(first, "FOCUSED"), "the first check box to have the focus")
    scale = accessible_scale(program)
    assert 1.9 < scale < 2.1, scale
    reached = []
    for _ in range(40):
        control = wait_until(lambda: focused(program), "a control with the focus")
        name = control.get_name()
        if name in reached:
            break
        box = program.extents(control)
        assert on_screen(box, scale), f"{name!r} has the focus at {box} (x{scale}), off the screen"
        reached.append(name)
        if name.startswith("RAZ M"):
            program.desktop.screenshot(os.path.join(shots, "small_screen_bottom.png"))
            # Reached with the keyboard, it is where the pointer can press it.
            x, y, width, height = (round(value * scale) for value in box)
            program.desktop.click_at(x + width // 2, y + height // 2)
            wait_until(lambda: program.file("MEMOIRE.TXT") == b"\n" * 5, "RAZ M to run")
            wait_until(lambda: focused(program) is not None, "the focus after the click")
            if focused(program).get_name() != name:
                break
        program.desktop.key("Tab")
        time.sleep(0.1)
        wait_until(lambda: focused(program) is not None, "the focus to move")
    for wanted in ("Deux décimales", "Evaluer", "Copier le résultat", "Taux", "M5 :", "RM5 :",
                   "RAZ M", "Plus d'infos"):
        assert any(name.startswith(wanted) for name in reached), \
            f"{wanted!r} was never reached: {reached}"
    assert program.quit() == 0


desktop.Desktop = LaptopDesktop
desktop.run(journey)
