"""The setup program under Wine: install, upgrade over an older version, a start from the
Start-menu shortcut, uninstall.

    python3 tests/windows/setup.py <norvique-setup.exe> <its version>
                                   <an older version's setup program> <its version>
                                   <screenshots folder>

Each step runs silently (/S), as a deployment tool would, for Wine's user without
administrator rights, and is checked in the prefix's files and registry: the programs in
%LOCALAPPDATA%\\Programs\\Norvique, the Start-menu shortcut (its target, arguments and
working folder, read from the .lnk file), the Apps & features entry (name, version,
publisher, uninstaller), the licence of every installed part, the user's files in
%APPDATA%\\Norvique kept by the upgrade and by the uninstall. The installed
norvique-eval.exe is started in the shortcut's working folder and reads the user's
VARIABLES.TXT there, and the window is started from the shortcut itself (as Explorer does,
through the shell) on a throw-away X display, where a result it journals and keeps in M1
goes to the user's files. WINEPREFIX comes from the caller,
scripts/windows: a prefix of its own, where no program runs yet.
"""

import glob
import os
import struct
import subprocess
import sys
import time

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvique"
# A generous bound on a step, only so that a hang fails the check instead of blocking it.
STEP_LIMIT = 120

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journeys  # noqa: E402
import package  # noqa: E402

USER_FILES = {
    "VARIABLES.TXT": "' Mes définitions\r\nTaux_réduit=5%\r\n".encode(),
    "MEMOIRE.TXT": b"7\r\n\r\n\r\n\r\n\r\n",
    "JOURNALISATION.TXT": b"2*21 = 42\r\n",
}


class Failure(AssertionError):
    pass


def wine(*arguments, cwd=None):
    """Runs a program of the prefix to its end; its output. The output is a file, not a
    pipe: a process it starts could keep a pipe open."""
    with open(os.devnull, "rb") as nothing, \
            subprocess.Popen(["wine", *arguments], cwd=cwd, stdin=nothing,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
        output, _ = process.communicate(timeout=STEP_LIMIT)
        return process.returncode, output.decode("utf-8", "replace")


def windows_path(path):
    return subprocess.run(["winepath", "-w", path], capture_output=True, text=True,
                          check=True, timeout=STEP_LIMIT).stdout.strip()


def registry(name):
    """The value of the uninstall entry, or None when the entry or the value is absent."""
    status, listing = wine("reg", "query", UNINSTALL_KEY, "/v", name)
    if status != 0:
        return None
    for line in listing.splitlines():
        fields = line.split(None, 2)
        if len(fields) >= 2 and fields[0] == name:
            return fields[2].strip() if len(fields) == 3 else ""
    return None


def read_shortcut(path):
    """Target, arguments and working folder of a shell link (.lnk) file."""
    with open(path, "rb") as link:
        data = link.read()
    if data[:4] != b"\x4c\x00\x00\x00":
        raise Failure(f"{path} is not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    position = 0x4C
    if flags & 0x1:  # an item list of the target
        position += 2 + struct.unpack_from("<H", data, position)[0]
    target = None
    if flags & 0x2:  # the link information: the target's path on its volume
        size, header, info_flags, _, base = struct.unpack_from("<IIIII", data, position)
        if info_flags & 0x1:
            if header >= 0x24:
                unicode_base = struct.unpack_from("<I", data, position + 0x1C)[0]
                start = position + unicode_base
                end = data.index(b"\x00\x00", start)
                while (end - start) % 2:
                    end = data.index(b"\x00\x00", end + 1)
                target = data[start:end].decode("utf-16-le")
            else:
                start = position + base
                target = data[start:data.index(b"\x00", start)].decode("cp1252")
        position += size
    strings = {}
    for flag, name in ((0x4, "name"), (0x8, "relative path"), (0x10, "working folder"),
                       (0x20, "arguments"), (0x40, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, position)[0]
            position += 2
            if flags & 0x80:
                strings[name] = data[position:position + 2 * count].decode("utf-16-le")
                position += 2 * count
            else:
                strings[name] = data[position:position + count].decode("cp1252")
                position += count
    # Some writers count the string's final NUL.
    strings = {name: text.rstrip("\x00") for name, text in strings.items()}
    return target, strings.get("arguments", ""), strings.get("working folder", "")


def same_path(a, b):
    return a.replace("/", "\\").rstrip("\\").lower() == b.replace("/", "\\").rstrip("\\").lower()


class Prefix:
    """The folders of Wine's user in the prefix."""

    def __init__(self):
        drive = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
        homes = [home for home in glob.glob(os.path.join(drive, "*"))
                 if os.path.basename(home) != "Public"]
        if len(homes) != 1:
            raise Failure(f"not one user in the prefix: {homes}")
        home = homes[0]
        self.programs = os.path.join(home, "AppData", "Local", "Programs", "Norvique")
        self.user_files = os.path.join(home, "AppData", "Roaming", "Norvique")
        self.shortcut = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows",
                                     "Start Menu", "Programs", "Norvique.lnk")


def install(setup):
    status, _ = wine(setup, "/S")
    if status != 0:
        raise Failure(f"{os.path.basename(setup)} /S ended with status {status}")


def check_installed(prefix, version):
    for name in ("norvique.exe", "norvique-eval.exe", "Qt6Core.dll", "uninstall.exe",
                 os.path.join("platforms", "qwindows.dll")):
        if not os.path.isfile(os.path.join(prefix.programs, name)):
            raise Failure(f"{name} is not in {prefix.programs}: {os.listdir(prefix.programs)}")
    if os.path.exists(os.path.join(prefix.programs, "LISEZMOI.txt")):
        raise Failure("the portable form's LISEZMOI.txt was installed")
    package.check_licences(prefix.programs)
    programs = windows_path(prefix.programs)
    entry = {name: registry(name) for name in ("DisplayName", "DisplayVersion", "Publisher",
                                               "InstallLocation", "UninstallString")}
    expected = {"DisplayName": "Norvique", "DisplayVersion": version, "Publisher": "Norvique"}
    for name, value in expected.items():
        if entry[name] != value:
            raise Failure(f"Apps & features: {name} is {entry[name]!r}, not {value!r}")
    if not same_path(entry["InstallLocation"] or "", programs):
        raise Failure(f"Apps & features: InstallLocation {entry['InstallLocation']!r}")
    if not same_path((entry["UninstallString"] or "").strip('"'), programs + "\\uninstall.exe"):
        raise Failure(f"Apps & features: UninstallString {entry['UninstallString']!r}")

    target, arguments, working_folder = read_shortcut(prefix.shortcut)
    if not same_path(target or "", programs + "\\norvique.exe"):
        raise Failure(f"the shortcut starts {target!r}")
    if arguments != "--dossier-utilisateur":
        raise Failure(f"the shortcut's arguments are {arguments!r}")
    if not same_path(working_folder, windows_path(prefix.user_files)):
        raise Failure(f"the shortcut's working folder is {working_folder!r}")
    if not os.path.isdir(prefix.user_files):
        raise Failure(f"the shortcut's working folder {prefix.user_files} was not made")


def check_user_files(prefix, files=USER_FILES):
    for name, content in files.items():
        with open(os.path.join(prefix.user_files, name), "rb") as user_file:
            if user_file.read() != content:
                raise Failure(f"{name} was changed")


def start_from_the_shortcut(display, prefix):
    """The window as the Start menu starts it: it works in the user's folder."""
    program = journeys.Program(display, None, prefix.user_files,
                               command=["wine", "start", "/wait", "/unix", prefix.shortcut])
    program.click("field")
    display.type_text("6*7")
    program.click("Evaluer")
    program.click("M1")
    program.wait_for_file("MEMOIRE.TXT", b"42\r\n\r\n\r\n\r\n\r\n", "slot 1 to hold 42")
    program.wait_for_file("JOURNALISATION.TXT", b"2*21 = 42\r\n6*7 = 42\r\n",
                          "the journal line after the user's own")
    display.screenshot("started-from-the-shortcut")
    status = program.quit()
    if status != 0:
        raise Failure(f"the window ended with status {status}")
    for name in USER_FILES:
        if os.path.exists(os.path.join(prefix.programs, name)):
            raise Failure(f"{name} was written beside the programs")


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    setup, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    older_setup, older_version = os.path.abspath(sys.argv[3]), sys.argv[4]
    shots = os.path.abspath(sys.argv[5])
    os.makedirs(shots, exist_ok=True)
    prefix = Prefix()
    step = "the start of a display"
    display = journeys.Display(shots)
    # Every program of the prefix on that display, Wine's desktop process among them.
    os.environ["DISPLAY"] = display.env["DISPLAY"]
    try:
        journeys.start_wine(display)
        step = "the older version's install"
        install(older_setup)
        check_installed(prefix, older_version)
        for name, content in USER_FILES.items():
            with open(os.path.join(prefix.user_files, name), "wb") as user_file:
                user_file.write(content)
        print("setup: the older version installed")

        step = "the upgrade"
        install(setup)
        check_installed(prefix, version)
        check_user_files(prefix)
        print("setup: upgraded over it, the user's files kept")

        step = "a start in the shortcut's working folder"
        status, shown = wine(os.path.join(prefix.programs, "norvique-eval.exe"),
                             "Taux_réduit*100", cwd=prefix.user_files)
        if (status, shown) != (0, "Résultat : 5.0\n"):
            raise Failure(f"norvique-eval.exe there: status {status}, {shown!r}")
        print("setup: the installed programs start in the user's folder")

        step = "a start from the shortcut"
        start_from_the_shortcut(display, prefix)
        after_the_start = dict(USER_FILES, **{
            "MEMOIRE.TXT": b"42\r\n\r\n\r\n\r\n\r\n",
            "JOURNALISATION.TXT": b"2*21 = 42\r\n6*7 = 42\r\n"})
        print("setup: the window started from the shortcut works in the user's folder")

        step = "the uninstall"
        # The uninstaller runs from a copy of itself, and returns at once.
        wine(os.path.join(prefix.programs, "uninstall.exe"), "/S")
        deadline = time.monotonic() + STEP_LIMIT
        while os.path.exists(prefix.programs) or registry("DisplayName") is not None:
            if time.monotonic() > deadline:
                left = os.listdir(prefix.programs) if os.path.exists(prefix.programs) else []
                raise Failure(f"the uninstall left {left} and its entry")
            time.sleep(0.5)
        if os.path.exists(prefix.shortcut):
            raise Failure("the uninstall left the shortcut")
        check_user_files(prefix, after_the_start)
        print("setup: uninstalled, the user's files kept")
    except (AssertionError, journeys.Timeout, subprocess.SubprocessError, OSError) as failure:
        shot = display.screenshot("failed-setup")
        print(f"setup: {step} FAILED: {failure} (screenshot {shot})")
        return 1
    finally:
        journeys.end_wine(display)
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
