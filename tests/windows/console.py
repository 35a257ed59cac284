"""norvique-eval.exe in a console, under Wine: text written and typed there is characters.

    python3 tests/windows/console.py <norvique-eval.exe>

Wine gives a program a console when its standard streams are a terminal: each case runs
the program on a pseudo-terminal, as a user in cmd would, and reads what the console shows
(Wine writes it to the terminal in the host's UTF-8). The console's code page is not
UTF-8 (850 in a French Windows), so bytes of UTF-8 written or read as they are would show
"RÃ©sultat" and read "Taux_réduit" as text that is not UTF-8. WINEPREFIX comes from the
caller, scripts/windows.
"""

import os
import pty
import select
import subprocess
import sys
import tempfile
import termios
import time

# A generous bound on a step, only so that a program that hangs fails the check instead of
# blocking it; no step is expected to come near it.
STEP_LIMIT = 120


class Console:
    """The program on a pseudo-terminal, and what it has shown so far."""

    def __init__(self, exe, arguments, folder):
        self.master, slave = pty.openpty()
        self.process = subprocess.Popen(["wine", exe, *arguments], cwd=folder, stdin=slave,
                                        stdout=slave, stderr=slave, close_fds=True)
        os.close(slave)
        self.shown = b""

    def read_until(self, wanted, what):
        deadline = time.monotonic() + STEP_LIMIT
        while wanted not in self.shown:
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} in the console: {self.shown!r}")
            ready, _, _ = select.select([self.master], [], [], 1)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:  # the program has ended and the terminal is closed
                    chunk = b""
                if not chunk:
                    if wanted not in self.shown:
                        raise AssertionError(f"no {what} in the console: {self.shown!r}")
                    break
                self.shown += chunk

    def wait_for_the_console(self):
        """Waits until Wine's console has taken the terminal in its own mode (no line
        editing by the terminal), where typed keys reach it as keys."""
        deadline = time.monotonic() + STEP_LIMIT
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("the console never took the terminal")
            time.sleep(0.1)

    def type(self, text):
        os.write(self.master, text.encode())

    def end(self, hang_up=False):
        try:
            if hang_up:
                os.close(self.master)
                self.master = None
            return self.process.wait(timeout=STEP_LIMIT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            if self.master is not None:
                os.close(self.master)

    def text(self):
        """What the console shows, its cursor commands left out."""
        shown = self.shown.replace(b"\x1b[?25l", b"").replace(b"\x1b[?25h", b"")
        return shown.decode("utf-8", "replace").replace("\r", "")


def written_results(exe, folder):
    console = Console(exe, ["é+1", "2*3", "Taux_réduit*100"], folder)
    console.read_until("Résultat : 5.0".encode(), "last result")
    status = console.end()
    shown = console.text()
    expected = ("Erreur : Nom inconnu : é, à définir dans VARIABLES.TXT\n"
                "Résultat : 6.0\nRésultat : 5.0\n")
    assert shown.endswith(expected), f"the console shows {shown!r}"
    assert status == 1, f"exit status {status}"


def typed_formula(exe, folder):
    console = Console(exe, [], folder)
    console.wait_for_the_console()
    console.type("Taux_réduit*100\r")
    console.read_until("Résultat : 5.0".encode(), "result of the typed formula")
    assert "non UTF-8" not in console.text(), console.text()
    # Wine's console takes neither Ctrl+Z nor Ctrl+C for the end of the input: the terminal
    # is closed, as a console window would be.
    console.end(hang_up=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="norvique-console-") as folder:
        with open(os.path.join(folder, "VARIABLES.TXT"), "wb") as definitions:
            definitions.write("Taux_réduit=5%\r\n".encode())
        for case in (written_results, typed_formula):
            try:
                case(exe, folder)
                print(f"console {case.__name__}: passed")
            except AssertionError as failure:
                failures += 1
                print(f"console {case.__name__}: FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
