"""Debian's screen reader, Orca, on a journey's desktop: started with its preferences and
its pgrep kept inside the desktop, and what it speaks read from its debug output."""

import os
import pty
import re
import shutil
import threading

import desktop
from desktop import wait_until


def installed():
    return shutil.which("orca") is not None


PGREP_STAND_IN = """#!/bin/sh
# Stand-in for pgrep: what the real one finds, among this desktop's processes only.
for pid in $(/usr/bin/pgrep "$@"); do
    if tr '\\0' '\\n' </proc/$pid/environ 2>/dev/null | grep -q "^XDG_RUNTIME_DIR={dir}/"; then
        echo $pid
    fi
done
"""


class OrcaSpeech:
    """Orca started on the desktop, its debug output collected as it comes."""

    def __init__(self, session):
        self.lines = []
        self.lock = threading.Lock()
        # Orca writes its debug file through Python's buffering: on a terminal, line by line.
        master, terminal = pty.openpty()
        desktop_ = session.desktop
        prefs = os.path.join(desktop_.dir, "orca-prefs")
        os.mkdir(prefs)
        # Orca refuses to start beside another Orca of the same user (or, with --replace,
        # kills it), which it finds with pgrep: the user's own screen reader, or a journey
        # of another test run. The stand-in pgrep shows it only this desktop's processes.
        env = dict(desktop_.env, PATH=desktop_.bin + os.pathsep + desktop_.env.get("PATH", ""))
        with open(os.path.join(desktop_.bin, "pgrep"), "w") as script:
            script.write(PGREP_STAND_IN.format(dir=desktop_.dir))
        os.chmod(os.path.join(desktop_.bin, "pgrep"), 0o755)
        desktop_.spawn(["orca", "--user-prefs", prefs, "--debug-file=/dev/stdout"], env=env,
                       stdout=terminal, stderr=terminal)
        os.close(terminal)
        threading.Thread(target=self._collect, args=(master,), daemon=True).start()
        try:
            # A loaded machine may take its time to start a program of this size.
            wait_until(lambda: self.seen("EVENT MANAGER: Activated"), "Orca to start listening",
                       timeout=90)
        except desktop.Timeout as timeout:
            raise AssertionError(f"{timeout}; Orca's last lines: {self.last_lines()}") from None

    def last_lines(self, count=15):
        with self.lock:
            return self.lines[-count:]

    def _collect(self, master):
        pending = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.lock:
                self.lines += [line.decode("utf-8", "replace").rstrip("\r") for line in complete]

    def seen(self, text):
        with self.lock:
            return any(text in line for line in self.lines)

    def spoken(self):
        """What Orca spoke, in order: the quoted text of its "SPEECH OUTPUT" lines."""
        with self.lock:
            lines = list(self.lines)
        return [match.group(1) for line in lines
                for match in [re.search(r"SPEECH OUTPUT: '(.*?)' ?{", line)] if match]

    def wait_to_speak(self, text, after):
        def said():
            return [line for line in self.spoken()[after:] if text in line]

        try:
            return wait_until(said, f"Orca to speak {text!r}")
        except desktop.Timeout as timeout:
            raise AssertionError(f"{timeout}; it spoke {self.spoken()[after:]}") from None
