"""The Wine prefixes of the Windows tests, as a French Windows: each made afresh by a ctest
fixture, then used by the tests with one persistent wineserver, ended at the fixture's end.

    python3 tests/windows/wine.py prepare PREFIX [--dll FILE]... [--notepad FILE]
        makes PREFIX afresh (ending what still runs in it): booted wholly, checked French
        (its locale, separators and code page), the DLLs in its system folder, and the
        tests' stand-in in place of Notepad, where the window starts Notepad from
    python3 tests/windows/wine.py run PREFIX [--dll FILE]... [--notepad FILE] -- COMMAND...
        runs COMMAND (a .exe under Wine, anything else as it is) in PREFIX, with the
        prefix's persistent wineserver: the prefix is prepared first if it is not there (as
        when ctest lists a test program's tests before the fixture ran), the server started
        and the session booted where no server runs
    python3 tests/windows/wine.py exec PREFIX -- COMMAND...
        runs COMMAND with Wine's environment for PREFIX and nothing more (the journeys start
        and end Wine's server themselves, on their own display)
    python3 tests/windows/wine.py stop PREFIX
        ends every program of PREFIX and its wineserver, waits for their end, removes PREFIX

A program is never started while the server of the one before it shuts down (Wine's server
ends some seconds after its last program; a program that starts against a server that is
ending may not start at all, which with WINEDEBUG=-all is status 1 and not a word), nor
while the session's first boot still runs: hence one server for all the tests of a prefix.

Wine takes its user and system locales from the host's (LANG, LC_CTYPE), falling back to
en-US where the host has no such locale (scripts/windows makes fr_FR.UTF-8 where missing).
It keeps file names in the charset of LC_CTYPE, which must be UTF-8 for a folder named
"Comptabilité 2026".
"""

import argparse
import fcntl
import os
import shutil
import subprocess
import sys

READY = ".norvique-ready"
# The server outlives the last program by this much (seconds), not for ever, so that a
# listing of the tests (ctest -N), which has no fixture to end it, leaves nothing running.
PERSISTENCE = 300
FRENCH = [("LocaleName", "fr-FR"), ("sDecimal", ","), ("sList", ";"), ("iCountry", "33"),
          ("sShortDate", "dd/MM/yyyy")]


def environment(prefix):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LANG="fr_FR.UTF-8", LC_CTYPE="fr_FR.UTF-8")
    return env


def call(prefix, *argv, capture=False):
    # Nothing on standard output but the command's own: ctest reads a test program's list
    # of tests there.
    result = subprocess.run(argv, env=environment(prefix), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if capture else sys.stderr,
                            stderr=subprocess.PIPE if capture else None)
    # Wine's tools write in the console's code page: only ASCII is read from them.
    text = (lambda data: data.decode("ascii", "replace")) if capture else (lambda data: "")
    if result.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed in {prefix}: status {result.returncode}"
                 + (f"\n{text(result.stderr)}" if capture else ""))
    return text(result.stdout) if capture else None


def registry_value(prefix, key, name):
    output = call(prefix, "wine", "reg", "query", key, "/v", name, capture=True)
    for line in output.replace("\r", "").splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[0] == name and fields[1] == "REG_SZ":
            return fields[2]
    return ""


def stop(prefix):
    env = environment(prefix)
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
    try:
        os.remove(os.path.join(prefix, READY))
    except FileNotFoundError:
        pass


def prepare(prefix, dlls, notepad):
    stop(prefix)
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    call(prefix, "wineboot", "--init")
    call(prefix, "wineserver", "-w")
    key = r"HKCU\Control Panel\International"
    for name, expected in FRENCH:
        value = registry_value(prefix, key, name)
        if value != expected:
            sys.exit(f"The Wine prefix {prefix} is not French: {name} is \"{value}\"")
    code_page = registry_value(prefix, r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                               "ACP")
    if code_page != "1252":
        sys.exit(f"The Wine prefix {prefix} has code page \"{code_page}\"")
    system32 = os.path.join(prefix, "drive_c", "windows", "system32")
    for dll in dlls:
        shutil.copy(dll, system32)
    if notepad:
        # Run as it is: Wine would otherwise run its own Notepad for that name.
        shutil.copy(notepad, os.path.join(system32, "notepad.exe"))
        call(prefix, "wine", "reg", "add", r"HKCU\Software\Wine\DllOverrides", "/v",
             "notepad.exe", "/d", "native", "/f", capture=True)
    call(prefix, "wineserver", "-w")
    open(os.path.join(prefix, READY), "w").close()


def serve(prefix, dlls, notepad):
    """The prefix ready and its persistent server running, once for all the tests."""
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(prefix, READY)):
            prepare(prefix, dlls, notepad)
        # The server and the services the boot starts outlive this command: they would
        # keep its output open (and ctest waiting on it) until they end.
        quiet = dict(env=environment(prefix), stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        status = subprocess.run(["wineserver", f"-p{PERSISTENCE}"], **quiet).returncode
        # 2: the prefix's server runs already, booted by the command that started it.
        if status not in (0, 2):
            sys.exit(f"wineserver could not start in {prefix}: status {status}")
        if status == 0:
            subprocess.run(["wineboot"], **quiet)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["prepare", "run", "exec", "stop"])
    parser.add_argument("prefix")
    parser.add_argument("--dll", action="append", default=[])
    parser.add_argument("--notepad")
    # What follows "--" is the command, whatever options it has.
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    arguments = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    prefix = os.path.abspath(arguments.prefix)
    if arguments.action in ("run", "exec") and not command:
        parser.error("no command to run")
    if arguments.action == "prepare":
        prepare(prefix, arguments.dll, arguments.notepad)
    elif arguments.action == "stop":
        stop(prefix)
        shutil.rmtree(prefix, ignore_errors=True)
        try:
            os.remove(prefix + ".lock")
        except FileNotFoundError:
            pass
    else:
        if arguments.action == "run":
            serve(prefix, arguments.dll, arguments.notepad)
        if command[0].lower().endswith(".exe"):
            command = ["wine"] + command
        sys.stdout.flush()
        os.execvpe(command[0], command, environment(prefix))


if __name__ == "__main__":
    main()
