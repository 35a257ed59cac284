"""With a real desktop editor, Debian's mousepad, as the desktop's default application for
plain text (the user's mimeapps.list), while the user has mousepad open already: the edit
button opens VARIABLES.TXT in a mousepad of its own, the window waits while the user types
a definition, saves and closes it, then the lists offer the new name. Skipped where mousepad is not installed."""

import os
import shutil
import sys

import desktop
from desktop import wait_until


def editor_window(program):
    """The id of mousepad's window on VARIABLES.TXT, once it is shown."""
    found = program.desktop.run_tool(["xdotool", "search", "--onlyvisible", "--name",
                                      "VARIABLES.TXT"], check=False).split()
    return found[0] if found else None


def journey(session):
    # No stand-in: the editor is found through the desktop's rules.
    os.remove(os.path.join(session.desktop.bin, "notepad"))
    config = os.path.join(session.desktop.env["HOME"], ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as rules:
        rules.write("[Default Applications]\ntext/plain=org.xfce.mousepad.desktop\n")

    # The user already has mousepad open on another file: a plain second start would hand
    # VARIABLES.TXT to that instance and return at once.
    notes = os.path.join(session.desktop.dir, "notes.txt")
    with open(notes, "w") as other:
        other.write("autre fichier\n")
    session.desktop.spawn(["mousepad", notes], env=session.desktop.env)
    wait_until(lambda: session.desktop.run_tool(["xdotool", "search", "--onlyvisible", "--name",
                                                 "notes.txt"], check=False).strip(),
               "the user's own mousepad window")

    program = session.start()
    functions, variables = program.combo_boxes()
    assert program.list_entries(variables) == []
    program.press("push button", "Éditer les variables et fonctions personnalisées")
    window = wait_until(lambda: editor_window(program), "mousepad's window on VARIABLES.TXT")
    program.desktop.run_tool(["xdotool", "windowactivate", "--sync", window], check=False)
    program.desktop.key("ctrl+End")
    program.desktop.type_text("Nouvelle=5")
    program.desktop.key("ctrl+s")
    wait_until(lambda: (program.file("VARIABLES.TXT") or b"").endswith(b"Nouvelle=5\n")
               or (program.file("VARIABLES.TXT") or b"").endswith(b"Nouvelle=5"),
               "the saved definition")
    program.desktop.key("ctrl+q")
    wait_until(lambda: editor_window(program) is None, "mousepad to close")
    wait_until(lambda: program.list_entries(variables) == ["TxTVA_TN", "TxTVA_TR", "Nouvelle"],
               "the variable list to offer the new name")
    # Back in the window, it is above the others again: at once after an editor that ran
    # as long as the user edited, or when the user comes back to it (a click) after one that
    # handed the file to a mousepad already open and returned at once.
    program.activate_window()
    program.click(program.field())
    wait_until(lambda: "_NET_WM_STATE_ABOVE" in program.wm_state(),
               f"the window to be above (the label reads {program.result_text()!r})")
    assert program.quit() == 0


if __name__ == "__main__":
    if shutil.which("mousepad") is None:
        print("mousepad is not installed (apt-get install mousepad)")
        sys.exit(desktop.SKIP)
    desktop.run(journey)
