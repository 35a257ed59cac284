"""A working folder where nothing can be created: at start-up the label says in red that
MEMOIRE.TXT cannot be created and why, and "Éditer les variables" says the same of
VARIABLES.TXT instead of opening an editor on a file it could not save. Root is refused by
an immutable folder (chattr +i), anyone else by the folder's permissions."""

import os
import subprocess

import desktop
from desktop import wait_until


def lock(folder):
    """Makes `folder` refuse new files; False where this system cannot."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return True
    try:
        return subprocess.run(["chattr", "+i", folder], capture_output=True).returncode == 0
    except FileNotFoundError:  # e2fsprogs, which scripts/install-deps test installs
        return False


def unlock(folder):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", folder], capture_output=True)
    os.chmod(folder, 0o755)


def journey(session):
    folder = os.path.join(session.desktop.dir, "locked")
    os.mkdir(folder)
    if not lock(folder):
        print("no immutable folders here (chattr missing, or a file system without them): "
              "skipped")
        raise SystemExit(desktop.SKIP)
    try:
        program = desktop.Program(session.desktop, [session.program_path], folder, {})
        program.window_id()
        wait_until(lambda: program.result_text().startswith(
            "Erreur : MEMOIRE.TXT : création impossible ("),
            f"the label to say why MEMOIRE.TXT is missing (it reads {program.result_text()!r})")
        assert program.red_pixels(program.result_label()) > 0, "the message is not red"

        program.press("push button", "Éditer les variables")
        wait_until(lambda: program.result_text().startswith(
            "Erreur : VARIABLES.TXT : création impossible ("),
            f"the label to say why VARIABLES.TXT cannot be made "
            f"(it reads {program.result_text()!r})")
        assert session.desktop.log("editor.log") == [], session.desktop.log("editor.log")
        assert os.listdir(folder) == [], os.listdir(folder)
        assert program.quit() == 0
    finally:
        unlock(folder)


desktop.run(journey)
