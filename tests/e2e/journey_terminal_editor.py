"""A terminal editor as the desktop's default for plain text (vim.desktop, Terminal=true):
the edit button opens it in the desktop's terminal (x-terminal-emulator, here xterm), where
it has a terminal to draw on, and the window waits until it ends. Skipped where xterm is
not installed (scripts/install-deps test installs it)."""

import os
import shutil
import sys

import desktop
from desktop import wait_until

VIM_STAND_IN = """#!/bin/sh
# Stand-in for vim: notes whether it has a terminal, takes its time, adds a line.
echo $$ >>"{dir}/stray.pids"
if [ -t 0 ] && [ -t 1 ]; then terminal=yes; else terminal=no; fi
printf 'terminal=%s %s\\n' "$terminal" "$*" >>"{dir}/vim.log"
sleep 3
for last; do :; done
echo "DansTerminal=1" >>"$last"
"""


def journey(session):
    home = session.desktop.env["HOME"]
    bin_folder = session.desktop.bin
    os.remove(os.path.join(bin_folder, "notepad"))
    with open(os.path.join(bin_folder, "vim"), "w") as script:
        script.write(VIM_STAND_IN.format(dir=session.desktop.dir))
    os.chmod(os.path.join(bin_folder, "vim"), 0o755)
    # The system's terminal, whatever this machine's alternatives say.
    os.symlink(shutil.which("xterm"), os.path.join(bin_folder, "x-terminal-emulator"))
    applications = os.path.join(home, ".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "vim.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Vim\nExec=vim %F\nTerminal=true\n")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as rules:
        rules.write("[Default Applications]\ntext/plain=vim.desktop\n")

    program = session.start()
    program.press("push button", "Éditer les variables et fonctions personnalisées")
    wait_until(lambda: program.desktop.log("vim.log"), "vim to start")
    expected = os.path.join(session.workdir, "VARIABLES.TXT")
    assert program.desktop.log("vim.log") == [f"terminal=yes {expected}"], \
        program.desktop.log("vim.log")
    wait_until(lambda: program.desktop.run_tool(["xdotool", "search", "--onlyvisible",
                                                 "--class", "xterm"], check=False).strip(),
               "the terminal's window")
    program.wait_for_result("En attente de l'éditeur de texte (VARIABLES.TXT)…")
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "shots")
    os.makedirs(shots, exist_ok=True)
    program.desktop.screenshot(os.path.join(shots, "terminal_editor.png"))

    variables = program.combo_boxes()[1]
    wait_until(lambda: "DansTerminal" in program.list_entries(variables),
               "the line written in the terminal", timeout=20)
    assert program.file("VARIABLES.TXT").endswith(b"DansTerminal=1\n")
    assert program.quit() == 0


if shutil.which("xterm") is None:
    print("xterm is not installed: skipped")
    sys.exit(desktop.SKIP)
desktop.run(journey)
