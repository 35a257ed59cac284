"""On a Wayland desktop (weston, headless): with XWayland there, the window runs on X11,
where window managers keep windows above (weston's own does not: the box says so), and the
programs it starts choose their own platform; on Wayland itself (asked for with
QT_QPA_PLATFORM, or without XWayland) the keep-above box is unchecked and disabled, and
says why. Skipped where weston or Qt's Wayland
platform is not installed (scripts/install-deps test installs both)."""

import glob
import os
import re
import shutil
import subprocess
import sys

import desktop
from desktop import wait_until

EDITOR = """#!/bin/sh
# Stand-in editor: records the platform it was asked to use, if any.
echo $$ >>"{dir}/stray.pids"
printf 'QT_QPA_PLATFORM=%s\\n' "${{QT_QPA_PLATFORM-(none)}}" >>"{dir}/editor.log"
"""


class WestonDesktop(desktop.Desktop):
    """weston's headless compositor with XWayland, a session bus and accessibility."""

    def start(self):
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        base = {key: value for key, value in os.environ.items()
                if not key.startswith(("DISPLAY", "DBUS_", "QT_", "XDG_", "WAYLAND", "AT_SPI"))}
        base.update(HOME=home, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", LANG="C.UTF-8",
                    XDG_SESSION_TYPE="wayland")
        log = os.path.join(self.dir, "weston.log")
        # Drawn with pixman, so that a screenshot shows something; --debug lets
        # weston-screenshooter take one.
        self.spawn(["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                    "--xwayland", "--socket=wl-e2e",
                    "--width=1280", "--height=1024", "--idle-time=0", f"--log={log}"],
                   env=base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def x_display():
            with open(log) as lines:
                found = re.search(r"xserver listening on display (:\d+)", lines.read())
            return found.group(1) if found else None

        base["DISPLAY"] = wait_until(x_display, "weston's XWayland")
        base["WAYLAND_DISPLAY"] = "wl-e2e"
        # weston starts XWayland when the first X client connects: wait until it answers.
        wait_until(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                          env=base, capture_output=True).returncode == 0,
                   "XWayland to answer")
        # X servers of other mount namespaces (a chroot beside the host) share the abstract
        # sockets of display numbers but not the lock files that keep them apart: the number
        # weston chose may be served by another machine's X server.
        manager = subprocess.run(["xprop", "-root", "_OPENBOX_PID"], env=base,
                                 capture_output=True, text=True).stdout
        if "=" in manager:
            print(f"display {base['DISPLAY']} is another X server's, not weston's: skipped")
            raise SystemExit(desktop.SKIP)

        read_end, write_end = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                   env=base, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(write_end)
        base["DBUS_SESSION_BUS_ADDRESS"] = desktop._read_line_from(read_end, "the session bus")
        self.env = base
        self.run_tool(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                       "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                       "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"])
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                    "XDG_RUNTIME_DIR")})
        self.write_stand_ins()
        with open(os.path.join(self.bin, "notepad"), "w") as script:
            script.write(EDITOR.format(dir=self.dir))


def start(session, **env):
    program = desktop.Program(session.desktop, [session.program_path], session.workdir, env)
    session.runs.append(program)
    return program


def x_windows(program):
    return program.desktop.run_tool(["xdotool", "search", "--pid", str(program.pid)],
                                    check=False).split()


def check_works(program):
    """An evaluation, with the text put in through the accessibility layer: headless weston
    gives no window the keyboard."""
    field = program.field()
    desktop.atspi().EditableText.insert_text(field, 0, "6*7", 3)
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 42.0")


def refused(program, reason):
    """The keep-above box, unchecked and disabled, with `reason` in its description."""
    box = program.find("check box", "Afficher l'appli en premier plan")
    wait_until(lambda: not program.is_enabled(box), "the box to be disabled")
    assert not desktop.has_state(box, "CHECKED")
    assert reason in (box.get_description() or ""), box.get_description()


def screenshot(session, name):
    """The compositor's output, as weston-screenshooter takes it, under `name` in the
    journeys' screenshot folder."""
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "shots")
    os.makedirs(shots, exist_ok=True)
    before = set(glob.glob(os.path.join(session.desktop.dir, "wayland-screenshot-*.png")))
    subprocess.run(["weston-screenshooter"], env=session.desktop.env, cwd=session.desktop.dir,
                   capture_output=True, timeout=30)
    taken = set(glob.glob(os.path.join(session.desktop.dir, "wayland-screenshot-*.png")))
    for path in taken - before:
        shutil.move(path, os.path.join(shots, name))


def journey(session):
    # In the Wayland session, with XWayland: the window is an X11 window, where a window
    # manager that keeps windows above (GNOME's, KDE's) does so. weston's own X window
    # manager says it has no such state: the box says so instead of doing nothing.
    supported = session.desktop.run_tool(["xprop", "-root", "_NET_SUPPORTED"])
    assert "_NET_WM_STATE_ABOVE" not in supported, supported
    program = start(session)
    wait_until(lambda: x_windows(program), "the window on XWayland")
    refused(program, "gestionnaire de fenêtres")
    assert "_NET_WM_STATE_ABOVE" not in program.wm_state()
    check_works(program)
    # The programs it starts choose their own platform.
    program.press("push button", "Afficher le journal")
    wait_until(lambda: program.desktop.log("editor.log"), "the editor to run")
    assert program.desktop.log("editor.log") == ["QT_QPA_PLATFORM=(none)"], \
        program.desktop.log("editor.log")
    program.process.terminate()
    program.process.wait(10)

    # On Wayland itself: asked for, then without XWayland (no DISPLAY).
    for env in ({"QT_QPA_PLATFORM": "wayland"}, {"DISPLAY": ""}):
        program = start(session, **env)
        refused(program, "Wayland ne permet pas")
        assert not x_windows(program), f"{env}: the window is on X11"
        check_works(program)
        if "DISPLAY" in env:
            screenshot(session, "wayland.png")
        program.process.terminate()
        program.process.wait(10)


if __name__ == "__main__":
    if shutil.which("weston") is None or not glob.glob(
            "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        print("weston or Qt's Wayland platform is not installed: skipped")
        sys.exit(desktop.SKIP)
    desktop.Desktop = WestonDesktop
    desktop.run(journey)
