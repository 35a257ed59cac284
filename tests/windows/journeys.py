"""End-to-end journeys of norvique.exe under Wine, on a throw-away X display.

    python3 tests/windows/journeys.py <folder of norvique.exe> <screenshots folder>

Wine offers no accessibility tree to drive the window with, so a journey works it as a
user does, with xdotool: clicks at the places of its controls, keys typed into it. What the
program did is read from its files, from the clipboard (Wine hands the Windows clipboard to
the X one), from the window manager's state of its window (topmost), from a stand-in
browser, and from screenshots, kept in the screenshots folder for a person to look at.
NORVIQUE_JOURNEYS="name ..." runs only the journeys named; NORVIQUE_INFO_HOST is the host
the build gave the information link.
Each journey works in a fresh folder named "Comptabilité 2026". Wine's prefix (WINEPREFIX)
and locale come from the caller, scripts/windows. Every process started here is ended on the
way out; a failed journey names its screenshot.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import Timeout, wait_until  # noqa: E402

WINDOW_TITLE = "Norvique v1.0beta"

# The controls, as places in the window's client area (pixels from its top left corner),
# with Wine's default fonts and the window at its start size on a 1280x1024 screen. A click
# that misses shows as a file, a clipboard or a screenshot unlike the expected one.
PLACES = {
    "field": (384, 60),
    "Evaluer": (200, 153),
    "RAZ formule": (569, 153),
    "Copier le résultat": (275, 226),
    "Afficher le journal": (492, 226),
    "Éditer les variables": (385, 260),
    "Afficher l'appli en premier plan": (344, 121),
    "Variables": (636, 295),
    "second entry of Variables": (583, 332),
    "M1": (119, 356),
    "RM1": (214, 356),
    "link": (686, 520),
}


class Failure(AssertionError):
    pass


class Display:
    """Xvfb and openbox, the X tools run on them, and every process started there."""

    def __init__(self, shots):
        self.shots = shots
        self.processes = []
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("DISPLAY", "WAYLAND", "QT_"))}
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            self.env["DISPLAY"] = ":" + answer.readline().strip()
        # Wine opens an address with the desktop's opener, xdg-open: a stand-in records it
        # and stays a while, as a browser would.
        self.bin = tempfile.mkdtemp(prefix="norvique-wine-bin-")
        self.opened = os.path.join(self.bin, "xdg-open.log")
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as script:
            script.write(f"#!/bin/sh\necho $$ >>'{self.bin}/pids'\n"
                         f"printf '%s\\n' \"$*\" >>'{self.opened}'\nexec sleep 60\n")
        os.chmod(opener, 0o755)
        self.env["PATH"] = self.bin + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")
        self.spawn(["openbox", "--sm-disable"])
        wait_until(lambda: "window id" in self.tool(["xprop", "-root",
                                                     "_NET_SUPPORTING_WM_CHECK"], check=False),
                   "openbox")

    def spawn(self, argv, cwd=None, **options):
        process = subprocess.Popen(argv, env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, **options)
        self.processes.append(process)
        return process

    def tool(self, argv, check=True, timeout=30):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode().strip()}")
        return result.stdout.decode("utf-8", "replace")

    def screenshot(self, name):
        path = os.path.join(self.shots, name + ".png")
        self.tool(["import", "-window", "root", path], check=False)
        return path

    def type_text(self, text):
        # xdotool gives a character missing from the keyboard map ("€") a spare key of its
        # own for the time of the press; Wine follows the change of map.
        self.tool(["xdotool", "type", "--delay", "60", "--", text])

    def key(self, *keys):
        self.tool(["xdotool", "key", "--delay", "60", *keys])

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def window(self, title_start, timeout=60.0):
        """The X window of a visible top-level window whose title begins so."""
        def lookup():
            found = self.tool(["xdotool", "search", "--onlyvisible", "--name",
                               "^" + title_start], check=False).split()
            return found[0] if found else None
        return wait_until(lookup, f"a window named {title_start!r}...", timeout)

    def window_names(self):
        names = []
        for window in self.tool(["xdotool", "search", "--onlyvisible", "--name", "."],
                                check=False).split():
            names.append(self.tool(["xdotool", "getwindowname", window], check=False).strip())
        return names

    def opened_addresses(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened, encoding="utf-8") as lines:
            return [line.rstrip("\n") for line in lines]

    def close(self):
        pids = os.path.join(self.bin, "pids")
        if os.path.exists(pids):
            with open(pids) as lines:
                for line in lines:
                    try:
                        os.kill(int(line), signal.SIGKILL)
                    except (ValueError, ProcessLookupError):
                        pass
        shutil.rmtree(self.bin, ignore_errors=True)
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)


class Program:
    """One run of norvique.exe under Wine, in its working folder; `command` starts it some
    other way (through a shortcut) instead."""

    def __init__(self, display, exe, folder, arguments=(), command=None):
        self.display = display
        self.folder = folder
        self.process = display.spawn(command or ["wine", exe, *arguments], cwd=folder)
        self.window = display.window(WINDOW_TITLE, timeout=90)
        display.tool(["xdotool", "windowactivate", "--sync", self.window], check=False)
        time.sleep(1.0)  # the first paint

    def origin(self):
        """Where the window's client area is on the screen."""
        info = self.display.tool(["xwininfo", "-id", self.window])
        corner = {}
        for line in info.splitlines():
            name, _, value = line.strip().partition(":")
            if name.startswith("Absolute upper-left"):
                corner[name[-1]] = int(value)
        return corner["X"], corner["Y"]

    def click(self, control, button="1"):
        x, y = PLACES[control]
        left, top = self.origin()
        # Not "mousemove --sync": that waits for a move, and there is none when the pointer
        # is already there.
        self.display.tool(["xdotool", "mousemove", str(left + x), str(top + y), "sleep", "0.2",
                           "click", button])
        time.sleep(0.3)

    def kept_above(self):
        """Whether the window asks to be kept above the others (Wine gives a topmost
        window the X window manager's "above" state)."""
        state = self.display.tool(["xprop", "-id", self.window, "_NET_WM_STATE"], check=False)
        return "_NET_WM_STATE_ABOVE" in state

    def file(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as data:
            return data.read()

    def wait_for_file(self, name, expected, what):
        wait_until(lambda: self.file(name) == expected,
                   f"{what} (the file holds {self.file(name)!r})", timeout=20)

    def copied_result(self, timeout=10):
        """The result as "Copier le résultat" puts it on the clipboard; None when nothing
        comes within `timeout` seconds."""
        # An empty clipboard first (xclip owns it until the program takes it), so that
        # what is read is what this click put there.
        self.display.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i", "/dev/null"])
        wait_until(lambda: self.display.clipboard() == "", "the clipboard to be emptied",
                   timeout=10)
        self.click("Copier le résultat")
        try:
            return wait_until(self.display.clipboard, "the result on the clipboard",
                              timeout=timeout)
        except Timeout:
            return None

    def quit(self):
        self.display.tool(["xdotool", "windowactivate", "--sync", self.window], check=False)
        self.display.key("alt+F4")
        try:
            return self.process.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the window did not close on Alt+F4") from None


# --- the journeys ------------------------------------------------------------------------

# "€" is byte 0x80 in cp1252, the ANSI code page of a French Windows; "Ω" is not in it.
CP1252_EURO = b"\x80"


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


def evaluate_and_journal(display, exe, folder):
    """A formula typed and evaluated; "Copier le résultat" gives the result with a decimal
    comma; the journal gets the line in cp1252 with CRLF, though the definitions file that
    names "prix_€" is UTF-8; a line with "Ω" is refused and the journal stays as it was;
    "Afficher le journal" opens it in Notepad."""
    write(folder, "VARIABLES.TXT", "prix_€=2\naire_Ω=3\n".encode("utf-8"))
    program = Program(display, exe, folder)
    # The field's menu is Qt's: in French ("Annuler", "Coller"...) when the package's Qt
    # translation is found, which the screenshot shows.
    program.click("field", button="3")
    time.sleep(1.0)
    display.screenshot("field-menu-in-french")
    display.key("Escape")
    program.click("field")
    display.type_text("1,5 + prix_€*3")
    program.click("Evaluer")
    display.screenshot("evaluate-euro")
    copied = program.copied_result()
    assert copied == "7,5", f"the clipboard holds {copied!r}"
    # The journal writes the formula with the decimal point, as the Linux build does.
    journal = b"1.5 + prix_" + CP1252_EURO + b"*3 = 7,5\r\n"
    program.wait_for_file("JOURNALISATION.TXT", journal, "the journal line in cp1252")

    # "Ω" is taken from the list: xdotool's spare key would still type the "€" Wine saw
    # on it first.
    program.click("RAZ formule")
    program.click("Variables")
    program.click("second entry of Variables")
    program.click("field")
    display.type_text("+1")
    program.click("Evaluer")
    time.sleep(1.0)
    display.screenshot("journal-refuses-omega")
    assert program.file("JOURNALISATION.TXT") == journal, program.file("JOURNALISATION.TXT")
    # The refusal is shown instead of the result: there is nothing to copy.
    assert program.copied_result(timeout=3) is None, "a result is shown, not the refusal"

    # The window stays on top (the option starts checked), except while Notepad is open.
    assert program.kept_above(), "the window is not kept above the others"
    program.click("Afficher le journal")
    notepad = display.window("JOURNALISATION.TXT - ")
    time.sleep(1.0)
    display.screenshot("journal-in-notepad")
    assert not program.kept_above(), "the window stays above Notepad"
    display.tool(["xdotool", "windowactivate", "--sync", notepad], check=False)
    display.key("alt+F4")
    wait_until(lambda: not display.tool(["xdotool", "search", "--onlyvisible", "--name",
                                         "^JOURNALISATION.TXT"], check=False).strip(),
               "Notepad to close")
    wait_until(program.kept_above, "the window to be kept above again once Notepad is closed")
    assert program.quit() == 0


def memory_in_ansi(display, exe, folder):
    """The memory file is read and written in cp1252 with CRLF: a slot holding "5 €" is
    shown and kept byte for byte when M1 stores a result, and RM1 gives that result back
    after a restart."""
    write(folder, "MEMOIRE.TXT", b"\r\n\r\n\r\n5 " + CP1252_EURO + b"\r\n\r\n")
    program = Program(display, exe, folder)
    program.click("field")
    display.type_text("1,5+2")
    program.click("Evaluer")
    program.click("M1")
    program.wait_for_file("MEMOIRE.TXT", b"3.5\r\n\r\n\r\n5 " + CP1252_EURO + b"\r\n\r\n",
                          "slot 1 to hold 3.5, slot 4 still 5 €")
    display.screenshot("memory-stored")
    assert program.quit() == 0

    program = Program(display, exe, folder)
    display.screenshot("memory-after-restart")
    program.click("RM1")
    program.click("Evaluer")
    copied = program.copied_result()
    assert copied == "3,5", f"RM1 then Evaluer gives {copied!r}"
    assert program.quit() == 0


def definitions_in_notepad(display, exe, folder):
    """"Éditer les variables" opens VARIABLES.TXT in Wine's Notepad and waits for it; a
    definition typed there and saved is in the list and usable once Notepad is closed."""
    write(folder, "VARIABLES.TXT", b"Base=100\r\n")
    program = Program(display, exe, folder)
    program.click("Éditer les variables")
    notepad = display.window("VARIABLES.TXT - ")
    display.tool(["xdotool", "windowactivate", "--sync", notepad], check=False)
    display.key("ctrl+End")
    display.type_text("Taux=0,2")
    display.key("ctrl+s")
    time.sleep(1.0)
    display.screenshot("definitions-in-notepad")
    display.key("alt+F4")
    wait_until(lambda: not display.tool(["xdotool", "search", "--onlyvisible", "--name",
                                         "^VARIABLES.TXT"], check=False).strip(),
               "Notepad to close")
    saved = program.file("VARIABLES.TXT")
    assert saved == b"Base=100\r\nTaux=0,2", saved

    display.tool(["xdotool", "windowactivate", "--sync", program.window], check=False)
    program.click("field")
    display.type_text("Base*Taux")
    program.click("Evaluer")
    copied = program.copied_result()
    assert copied == "20,0", f"Base*Taux gives {copied!r}"
    program.click("Variables")
    time.sleep(1.0)
    display.screenshot("definitions-list")
    display.key("Escape")
    assert program.quit() == 0


def stay_on_top_and_link(display, exe, folder):
    """The option "Afficher l'appli en premier plan" takes the window's topmost state off
    and on; the information link opens its address with the system's browser, and the
    window goes on working while the browser runs."""
    program = Program(display, exe, folder)
    assert program.kept_above(), "the window is not kept above the others at start"
    program.click("Afficher l'appli en premier plan")
    wait_until(lambda: not program.kept_above(), "the window to leave the top")
    program.click("Afficher l'appli en premier plan")
    wait_until(program.kept_above, "the window to be kept above again")

    program.click("link")
    address = f"https://{os.environ.get('NORVIQUE_INFO_HOST', 'www.norvique.fr')}/?page_id=12574"
    wait_until(lambda: display.opened_addresses(), "the browser to be started")
    assert display.opened_addresses() == [address], display.opened_addresses()
    program.click("field")
    display.type_text("6*7")
    program.click("Evaluer")
    copied = program.copied_result()
    assert copied == "42,0", f"6*7 gives {copied!r} while the browser runs"
    assert program.quit() == 0


SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"


def registry_value(display, key, name):
    listing = display.tool(["wine", "reg", "query", key, "/v", name])
    for line in listing.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[0] == name:
            return fields[1], fields[2].strip()
    raise Failure(f"no {name} in {key}: {listing!r}")


def user_folder(display, exe, folder):
    """--dossier-utilisateur works in the roaming application data folder's Norvique, made
    when absent: here that folder is "Comptabilité 2026" (the profile folder of Wine's
    user, moved there for the journey), so every name on the way goes through the
    wide-character API."""
    kind, before = registry_value(display, SHELL_FOLDERS, "AppData")
    windows_folder = display.tool(["winepath", "-w", folder]).strip()
    display.tool(["wine", "reg", "add", SHELL_FOLDERS, "/v", "AppData", "/t", kind, "/d",
                  windows_folder, "/f"])
    try:
        started_in = os.path.dirname(folder)
        program = Program(display, exe, started_in, ["--dossier-utilisateur"])
        files = os.path.join(folder, "Norvique")
        assert os.path.isdir(files), f"{files} was not made: {os.listdir(folder)}"
        program.folder = files
        program.click("field")
        display.type_text("2*21")
        program.click("Evaluer")
        program.click("M1")
        program.wait_for_file("MEMOIRE.TXT", b"42\r\n\r\n\r\n\r\n\r\n", "slot 1 to hold 42")
        program.wait_for_file("JOURNALISATION.TXT", b"2*21 = 42\r\n", "the journal line")
        display.screenshot("user-folder")
        assert program.quit() == 0
        assert sorted(os.listdir(started_in)) == ["Comptabilité 2026"], os.listdir(started_in)
    finally:
        display.tool(["wine", "reg", "add", SHELL_FOLDERS, "/v", "AppData", "/t", kind, "/d",
                      before, "/f"])


def files_under_a_utf8_system(display, exe, folder):
    """Under a system whose code page is UTF-8 (65001), the system encoding of the files:
    the journal gets its line in UTF-8, "€" as three bytes; a memory file left in cp1252 by
    the system's former code page (its "€" is no UTF-8) is never written over by M1."""
    write(folder, "VARIABLES.TXT", "prix_€=2\n".encode("utf-8"))
    memory = b"\r\n\r\n\r\n5 " + CP1252_EURO + b"\r\n\r\n"
    write(folder, "MEMOIRE.TXT", memory)
    program = Program(display, exe, folder)
    program.click("field")
    display.type_text("1,5 + prix_€*3")
    program.click("Evaluer")
    program.wait_for_file("JOURNALISATION.TXT", "1.5 + prix_€*3 = 7,5\r\n".encode("utf-8"),
                          "the journal line in UTF-8")
    program.click("M1")
    time.sleep(1.0)
    display.screenshot("utf8-system-memory")
    assert program.file("MEMOIRE.TXT") == memory, program.file("MEMOIRE.TXT")
    assert program.quit() == 0


# The host locale whose category LC_CTYPE gives Wine a UTF-8 system code page (Wine maps a
# locale without an ANSI code page to 65001), as scripts/windows makes it.
files_under_a_utf8_system.lc_ctype = os.environ.get("NORVIQUE_UTF8_SYSTEM_LOCALE",
                                                    "hi_IN.UTF-8")

JOURNEYS = [evaluate_and_journal, memory_in_ansi, definitions_in_notepad, stay_on_top_and_link,
            user_folder, files_under_a_utf8_system]


def start_wine(display):
    """One wineserver for the whole journey, on its display, and the session booted before
    the program starts: no program starts while a server ends or while the first boot
    still runs."""
    subprocess.run(["wineserver", "-p"], env=display.env, timeout=30, check=True)
    # Not captured: the services the boot starts keep its output open for as long as they
    # run.
    subprocess.run(["wineboot"], env=display.env, timeout=120, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end_wine(display):
    """Ends every program of the journey and its wineserver, and waits for their end."""
    subprocess.run(["wineserver", "-k"], env=display.env, timeout=30, capture_output=True)
    subprocess.run(["wineserver", "-w"], env=display.env, timeout=120)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe = os.path.join(os.path.abspath(sys.argv[1]), "norvique.exe")
    shots = os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    wanted = os.environ.get("NORVIQUE_JOURNEYS", "").split()
    failures = 0
    # Programs of the prefix started before, without this display, would leave Wine's
    # desktop process without it too: the windows opened here would not show.
    subprocess.run(["wineserver", "-w"], timeout=120)
    work = tempfile.mkdtemp(prefix="norvique-wine-")
    display = Display(shots)
    try:
        for journey in JOURNEYS:
            if wanted and journey.__name__ not in wanted:
                continue
            folder = os.path.join(work, journey.__name__, "Comptabilité 2026")
            os.makedirs(folder)
            start = time.monotonic()
            lc_ctype = display.env.get("LC_CTYPE")
            if getattr(journey, "lc_ctype", None):
                display.env["LC_CTYPE"] = journey.lc_ctype
            try:
                start_wine(display)
                journey(display, exe, folder)
                print(f"journey {journey.__name__}: passed ({time.monotonic() - start:.0f} s)")
            except Exception:
                failures += 1
                shot = display.screenshot(f"failed-{journey.__name__}")
                print(f"journey {journey.__name__}: FAILED, screenshot {shot}")
                traceback.print_exc()
                print("windows shown:", display.window_names())
            finally:
                end_wine(display)
                if lc_ctype is None:
                    display.env.pop("LC_CTYPE", None)
                else:
                    display.env["LC_CTYPE"] = lc_ctype
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
