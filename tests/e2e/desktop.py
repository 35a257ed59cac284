"""A throw-away X desktop for end-to-end journeys, and the means to drive a program on it.

Each journey script runs in its own process (one AT-SPI session per process) as

    desktop.run(journey)        # journey(session) raises AssertionError on a fault

`run` starts Xvfb on a free display, a session bus, openbox and the accessibility bus;
`session.start(...)` starts the calculator in a fresh working directory with stand-ins for
the text editor ("notepad") and the URL opener ("xdg-open") first on PATH. Controls are
found through AT-SPI by role and the beginning of their accessible name; keys are real X
key events from xdotool. Every process started here is ended on the way out, failure or
not, and a failed journey leaves a screenshot of the whole screen.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import Timeout, wait_until  # noqa: E402  (the journeys use both from here)

SKIP = 77  # ctest SKIP_RETURN_CODE

# Spare keycodes get these characters before the program starts, so that typing them is
# plain key presses; xdotool's own remapping on the fly races with the program's keymap.
EXTRA_KEYS = [("eacute", "Eacute"), ("ccedilla", "Ccedilla"), ("EuroSign", "EuroSign"),
              ("egrave", "Egrave"), ("agrave", "Agrave")]

EDITOR_STAND_IN = """#!/bin/sh
# Stand-in for the user's text editor: notes how it was called, takes its time like a
# person would, appends the line it was given to the file, and exits.
echo $$ >>"{dir}/stray.pids"
printf '%s\\n' "$*" >>"{dir}/editor.log"
env >>"{dir}/editor.environment"
sleep "${{NORVIQUE_E2E_EDITOR_DELAY:-1}}"
for last; do :; done
if [ -n "$NORVIQUE_E2E_EDITOR_LINE" ]; then
    printf '%s\\n' "$NORVIQUE_E2E_EDITOR_LINE" >>"$last"
fi
"""

URL_OPENER_STAND_IN = """#!/bin/sh
# Stand-in for the desktop's URL opener: records the address, then stays a while like a
# browser would, so that a program waiting for it would be seen waiting.
echo $$ >>"{dir}/stray.pids"
printf '%s\\n' "$*" >>"{dir}/xdg-open.log"
exec sleep 60
"""


def _die_with_parent():
    # If the test process is killed outright (ctest timeout), its children go with it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _children_of(pids):
    """Every living descendant of `pids`, found through /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except (OSError, IndexError):
                pass
    found, todo = set(), list(pids)
    while todo:
        for child in parents.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def _processes_marked_by(marker):
    """Processes whose environment names `marker` (the desktop's folder): the daemons that
    detach from the process tree (the speech server forks itself away, D-Bus activation
    starts services as the bus's), which still carry the desktop's runtime folder."""
    found = set()
    needle = marker.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if any(needle in variable for variable in environ.read().split(b"\0")):
                    found.add(int(entry))
        except OSError:
            pass
    return found


def _living(pids):
    """The processes of `pids` that still run (a zombie has ended: it only waits for its
    parent to collect it)."""
    alive = set()
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                    alive.add(pid)
        except (OSError, IndexError):
            pass
    return alive


def _kill_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except (ProcessLookupError, PermissionError):
            pass


# The speech server's own configuration for the desktop: its audio goes to libao's null
# driver, which never blocks, so that speech never waits for a sound device the machine
# may not have. The spoken text is read from the screen reader's debug output.
SPEECHD_CONF = """AudioOutputMethod "libao"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
LogLevel 3
LogDir "default"
"""
LIBAO_CONF = "default_driver=null\n"


def _read_line_from(fd, what, timeout=30.0):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Timeout(f"timed out waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


class Desktop:
    """Xvfb + session bus + openbox + accessibility, and every process started on it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="norvique-e2e-")
        self.processes = []
        self.env = None

    # -- processes -------------------------------------------------------------------

    def spawn(self, argv, env=None, cwd=None, **options):
        process = subprocess.Popen(argv, env=env if env is not None else self.env, cwd=cwd,
                                   start_new_session=True, preexec_fn=_die_with_parent,
                                   stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def run_tool(self, argv, timeout=30, check=True, input=None):
        """Runs a short X tool on this desktop and returns its standard output."""
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout,
                                input=input)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed: {result.stderr.decode().strip()}")
        return result.stdout.decode("utf-8", "replace")

    def stop_all(self):
        pids = [p.pid for p in self.processes if p.poll() is None]
        stray = os.path.join(self.dir, "stray.pids")
        if os.path.exists(stray):
            with open(stray) as lines:
                pids += [int(line) for line in lines if line.strip().isdigit()]
        doomed = set(pids) | _children_of(pids) | _processes_marked_by(self.dir)
        # The newest first: the program before openbox before the bus before Xvfb.
        _kill_all(sorted(doomed, reverse=True), signal.SIGTERM)
        deadline = time.monotonic() + 5
        for process in self.processes:
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
        # Whatever a dying daemon started on its way out is found again by its folder.
        for _ in range(50):
            left = _living(doomed | _processes_marked_by(self.dir))
            if not left:
                break
            _kill_all(left, signal.SIGKILL)
            time.sleep(0.1)
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                pass

    # -- the desktop -----------------------------------------------------------------

    def start(self):
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        base = {key: value for key, value in os.environ.items()
                if not key.startswith(("DISPLAY", "DBUS_", "QT_", "XDG_", "WAYLAND", "AT_SPI",
                                       "LC_", "LANG", "SPEECHD_", "PULSE_", "ALSA_",
                                       "GTK_", "GNOME_", "SESSION_MANAGER"))}
        base.update(HOME=home, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", LANG="C.UTF-8",
                    XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                    XDG_CACHE_HOME=os.path.join(home, ".cache"),
                    XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                    XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/local/share:/usr/share")
        self.write_configuration(base)

        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset"], env=base, pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        base["DISPLAY"] = ":" + _read_line_from(read_end, "Xvfb to choose a display")

        read_end, write_end = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                   env=base, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(write_end)
        base["DBUS_SESSION_BUS_ADDRESS"] = _read_line_from(read_end, "the session bus")
        self.env = base

        self.spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.run_tool(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), "openbox")
        self.map_extra_keys()
        self.run_tool(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                       "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                       "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"])
        # This process is the screen reader: it talks to the same buses.
        os.environ.update({k: v for k, v in self.env.items()
                           if k.startswith(("DISPLAY", "DBUS_", "XDG_", "HOME", "LC_", "LANG"))})
        self.write_stand_ins()

    def write_configuration(self, env):
        """The daemons' settings, in the desktop's own home: nothing of the user's or the
        machine's own session takes part."""
        speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(speechd)
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        with open(os.path.join(env["HOME"], ".libao"), "w") as conf:
            conf.write(LIBAO_CONF)
        for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(env[key], exist_ok=True)

    def map_extra_keys(self):
        table = self.run_tool(["xmodmap", "-pke"])
        spare = [int(line.split()[1]) for line in table.splitlines()
                 if line.startswith("keycode") and line.split("=")[1].strip() == ""]
        spare = [code for code in spare if code > 200][-len(EXTRA_KEYS):]
        assert len(spare) == len(EXTRA_KEYS), "no spare keycodes for accented letters"
        expressions = []
        for code, keysyms in zip(spare, EXTRA_KEYS):
            expressions += ["-e", f"keycode {code} = {' '.join(keysyms)}"]
        self.run_tool(["xmodmap"] + expressions)

    def write_stand_ins(self):
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for name, text in (("notepad", EDITOR_STAND_IN), ("xdg-open", URL_OPENER_STAND_IN)):
            path = os.path.join(self.bin, name)
            with open(path, "w") as script:
                script.write(text.format(dir=self.dir))
            os.chmod(path, 0o755)

    def log(self, name):
        """Lines recorded by a stand-in ("editor.log", "xdg-open.log")."""
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as lines:
            return [line.rstrip("\n") for line in lines]

    def screenshot(self, path):
        self.run_tool(["import", "-window", "root", path], check=False)

    # -- keyboard, mouse, clipboard ------------------------------------------------------

    def type_text(self, text):
        """Types `text` as real key presses into the focused control."""
        self.run_tool(["xdotool", "type", "--delay", "40", "--", text])

    def key(self, *keys):
        self.run_tool(["xdotool", "key", "--delay", "40", *keys])

    def click_at(self, x, y):
        self.run_tool(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


class Program:
    """One run of the program under test, in its working directory, seen through AT-SPI."""

    def __init__(self, desktop, argv, workdir, extra_env):
        self.desktop = desktop
        self.workdir = workdir
        env = dict(desktop.env)
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   PATH=desktop.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin"))
        env.update(extra_env)
        self.process = desktop.spawn(argv, env=env, cwd=workdir)
        self.app = wait_until(self._find_application, "the program on the accessibility bus")

    @property
    def pid(self):
        return self.process.pid

    def _find_application(self):
        desktop = atspi().get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == self.pid:
                # Names change as the user works: always ask the program itself.
                application.set_cache_mask(atspi().Cache.NONE)
                return application
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended at start-up (status "
                                 f"{self.process.returncode})")
        return None

    # -- finding controls ------------------------------------------------------------

    def all_accessibles(self):
        found, todo = [], [self.app]
        while todo:
            node = todo.pop()
            found.append(node)
            for index in range(node.get_child_count()):
                child = node.get_child_at_index(index)
                if child is not None:
                    todo.append(child)
        return found

    def find(self, role, name_prefix, timeout=15.0):
        """The control of `role` ("push button", "check box", "label", "text", "combo
        box", "list item", "link", "notification") whose accessible name begins with
        `name_prefix`."""

        def lookup():
            matches = [node for node in self.all_accessibles()
                       if node.get_role_name() == role
                       and (node.get_name() or "").startswith(name_prefix)]
            return matches[0] if matches else None

        return wait_until(lookup, f"a {role} named {name_prefix!r}...", timeout)

    def field(self):
        return self.find("text", "")

    def focused(self):
        """The place in the tree, role and name of the control that has the keyboard focus
        (two lists may share a role and an empty name), or None."""
        for place, node in enumerate(self.all_accessibles()):
            if has_state(node, "FOCUSED"):
                return place, node.get_role_name(), node.get_name()
        return None

    def tab_to(self, control, key="Tab"):
        """Presses `key` until `control` has the keyboard focus, one press at a time: each
        waits until the focus has moved, as key events may reach the window late (a screen
        reader sees each one first)."""
        for _ in range(40):
            if has_state(control, "FOCUSED"):
                return
            before = self.focused()
            self.desktop.key(key)
            wait_until(lambda: self.focused() not in (None, before),
                       f"{key} to move the focus from {before}")
        wait_until(lambda: has_state(control, "FOCUSED"), f"{key} to reach {control.get_name()!r}")

    # -- acting ----------------------------------------------------------------------

    def do(self, accessible, action):
        names = [accessible.get_action_name(i) for i in range(accessible.get_n_actions())]
        assert action in names, f"{accessible.get_name()!r} offers {names}, not {action}"
        accessible.do_action(names.index(action))

    def press(self, role, name_prefix, timeout=30.0):
        """Presses a button as a screen reader does, and waits until the press is over."""
        button = self.find(role, name_prefix)
        assert self.is_enabled(button), f"{button.get_name()!r} is disabled"
        self.do(button, "Press")
        # Press is an animated click: the command has run once "pressed" is gone again,
        # since the program answers only when its event loop is free.
        time.sleep(0.05)
        wait_until(lambda: not has_state(button, "PRESSED"), f"{name_prefix} to be released",
                   timeout)
        return button

    def toggle(self, name_prefix):
        box = self.find("check box", name_prefix)
        before = has_state(box, "CHECKED")
        self.do(box, "Toggle")
        wait_until(lambda: has_state(box, "CHECKED") != before, f"{name_prefix} to change")
        return not before

    def focus_field(self):
        field = self.field()
        self.do(field, "SetFocus")
        wait_until(lambda: has_state(field, "FOCUSED"), "the formula field to have the focus")
        return field

    def type_into_field(self, text):
        self.activate_window()
        self.focus_field()
        self.desktop.type_text(text)

    def is_enabled(self, accessible):
        return has_state(accessible, "ENABLED")

    def field_text(self):
        field = self.field()
        return atspi().Text.get_text(field, 0, atspi().Text.get_character_count(field))

    def result_label(self):
        """The result label: screen readers see it as the window's one notification, so
        that each new outcome is spoken."""
        return self.find("notification", "")

    def result_text(self):
        return self.result_label().get_name() or ""

    def wait_for_result(self, expected, timeout=15.0):
        wait_until(lambda: self.result_text() == expected,
                   f"the result label to read {expected!r}", timeout)

    def marked_positions(self):
        """Field positions shown as marks: yellow background and red text."""
        field = self.field()
        text_iface = atspi().Text
        marked, offset, length = [], 0, text_iface.get_character_count(field)
        while offset < length:
            attributes, start, end = text_iface.get_attribute_run(field, offset, False)
            if (attributes.get("bg-color") == "255,255,0"
                    and attributes.get("fg-color") == "176,0,0"):
                marked += range(max(start, offset), end)
            offset = max(end, offset + 1)
        return marked

    def colours_of(self, accessible):
        """Pixel counts by colour (r, g, b) of the screen area of a control, as drawn."""
        x, y, width, height = self.extents(accessible)
        out = self.desktop.run_tool(["import", "-window", "root", "-crop",
                                     f"{width}x{height}+{x}+{y}", "-depth", "8", "-format",
                                     "%c", "histogram:info:-"])
        counts = {}
        for line in out.splitlines():
            count, _, rest = line.strip().partition(":")
            inside = rest[rest.find("(") + 1:rest.find(")")].split(",")
            if count.isdigit() and len(inside) >= 3:
                rgb = tuple(int(float(v)) for v in inside[:3])
                counts[rgb] = counts.get(rgb, 0) + int(count)
        return counts

    def red_pixels(self, accessible):
        return sum(n for (r, g, b), n in self.colours_of(accessible).items()
                   if r > 180 and g < 90 and b < 90)

    def label_beside(self, button):
        """The label on the same row, right of `button` (the memory slot labels)."""
        bx, by, bw, bh = self.extents(button)
        middle = by + bh // 2
        beside = []
        for node in self.all_accessibles():
            if node.get_role_name() != "label":
                continue
            x, y, width, height = self.extents(node)
            if x >= bx + bw and y <= middle <= y + height:
                beside.append((x, node))
        assert beside, f"no label beside {button.get_name()!r}"
        return min(beside, key=lambda item: item[0])[1]

    def slot_text(self, slot):
        """What the label of memory slot `slot` shows: its accessible name is the shown
        text followed by " (mémoire N)"."""
        name = self.label_beside(self.find("push button", f"RM{slot}")).get_name()
        suffix = f" (mémoire {slot})"
        assert name.endswith(suffix), f"slot label named {name!r}"
        return name[:-len(suffix)]

    def list_entries(self, combo):
        """Texts a drop-down list offers: its "list item" descendants."""
        entries, todo = [], [combo]
        while todo:
            node = todo.pop(0)
            for index in range(node.get_child_count()):
                child = node.get_child_at_index(index)
                if child is None:
                    continue
                if child.get_role_name() == "list item":
                    entries.append(child.get_name())
                else:
                    todo.append(child)
        return entries

    def combo_boxes(self):
        """The drop-down lists, left to right."""
        combos = [node for node in self.all_accessibles() if node.get_role_name() == "combo box"]
        return sorted(combos, key=lambda node: self.extents(node)[0])

    def choose_entry(self, combo, text):
        """Chooses an entry as a keyboard user does: open the list, move, press Return."""
        entries = self.list_entries(combo)
        assert text in entries, f"{text!r} is not offered; the list offers {entries}"
        self.activate_window()
        self.do(combo, "ShowMenu")
        wait_until(lambda: self._popup_open(combo), "the list to open")
        self.desktop.key("Home")
        for _ in range(entries.index(text)):
            self.desktop.key("Down")
        self.desktop.key("Return")
        wait_until(lambda: not self._popup_open(combo), "the list to close")

    def _popup_open(self, combo):
        return any(has_state(node, "SHOWING") and node.get_role_name() in ("list", "window")
                   for node in [combo.get_child_at_index(i)
                                for i in range(combo.get_child_count())] if node)

    def extents(self, accessible):
        box = atspi().Component.get_extents(accessible, atspi().CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def click(self, accessible):
        x, y, width, height = self.extents(accessible)
        self.desktop.click_at(x + width // 2, y + height // 2)

    # -- the X window ----------------------------------------------------------------

    def window_id(self):
        def lookup():
            out = self.desktop.run_tool(["xdotool", "search", "--onlyvisible", "--pid",
                                         str(self.pid)], check=False)
            ids = out.split()
            return ids[0] if ids else None

        return wait_until(lookup, "the program's window to be mapped")

    def activate_window(self):
        """Brings the window to the front with the keyboard focus, as a click on it would,
        and waits until the window manager says it is the active one."""
        window = self.window_id()

        def active():
            self.desktop.run_tool(["xdotool", "windowactivate", "--sync", window], check=False)
            shown = self.desktop.run_tool(["xdotool", "getactivewindow"], check=False).strip()
            return shown == window

        wait_until(active, "the program's window to be the active one")

    def wm_state(self):
        return self.desktop.run_tool(["xprop", "-id", self.window_id(), "_NET_WM_STATE"])

    def geometry(self):
        """Position and size of the window on screen, as the window manager placed it."""
        out = self.desktop.run_tool(["xwininfo", "-id", self.window_id()])
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                             "Width", "Height"))

    def quit(self):
        """Closes the window as a user does (Alt+F4 through openbox) and waits for the end.
        Now and then, shortly after a window came up, openbox lets Alt+F4 through to the
        window as two plain keys (the field gets them, the window stays): the user presses
        them again, once. A program whose window has gone but which does not end is a fault,
        reported with what each of its threads waits on."""
        window = self.window_id()
        for _ in range(2):
            self.activate_window()
            self.desktop.key("alt+F4")
            if self._ended_within(10):
                return self.process.returncode
            still_up = self._window_exists(window)
            print(f"Alt+F4: the program is still running 10 s later, its window "
                  f"{'still up' if still_up else 'gone'}; its threads: {self._threads()}",
                  file=sys.stderr)
            if not still_up:
                if self._ended_within(20):
                    return self.process.returncode
                raise AssertionError("the window closed but the program did not end; "
                                     f"its threads: {self._threads()}")
        raise AssertionError("the window stayed open after Alt+F4, pressed twice")

    def _ended_within(self, seconds):
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def _window_exists(self, window):
        out = self.desktop.run_tool(["xwininfo", "-id", window], check=False)
        return "Map State: IsViewable" in out

    def _threads(self):
        """Name, state and kernel wait channel of each thread of the program."""
        threads = []
        task = f"/proc/{self.pid}/task"
        for tid in sorted(os.listdir(task)) if os.path.isdir(task) else []:
            fields = []
            for name in ("comm", "wchan"):
                try:
                    with open(os.path.join(task, tid, name)) as data:
                        fields.append(data.read().strip())
                except OSError:
                    fields.append("?")
            threads.append(f"{tid} {fields[0]} ({fields[1]})")
        return ", ".join(threads) or "none left"

    def file(self, name):
        """Bytes of a file of the working directory, or None when absent."""
        path = os.path.join(self.workdir, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as data:
            return data.read()


def has_state(accessible, state_name):
    return accessible.get_state_set().contains(getattr(atspi().StateType, state_name))


_atspi_module = None


def atspi():
    """The Atspi binding, loaded once the buses of the desktop are known."""
    global _atspi_module
    if _atspi_module is None:
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        _atspi_module = Atspi
    return _atspi_module


class Session:
    """What a journey gets: the desktop and a way to start the program on it."""

    def __init__(self, desktop, program_path):
        self.desktop = desktop
        self.program_path = program_path
        self.workdir = os.path.join(desktop.dir, "work")
        os.mkdir(self.workdir)
        self.runs = []

    def start(self, **extra_env):
        """Starts the program in the session's working directory (the same one on every
        start, so that its files persist from one run to the next)."""
        program = Program(self.desktop, [self.program_path], self.workdir, extra_env)
        self.runs.append(program)
        program.window_id()
        return program

    def write(self, name, text):
        with open(os.path.join(self.workdir, name), "w", encoding="utf-8") as out:
            out.write(text)


def run(journey):
    """Runs one journey on a fresh desktop: exit status 0 on success, 1 on failure, SKIP
    when there is no X server to be had."""
    if len(sys.argv) < 2:
        print(f"usage: {sys.argv[0]} PROGRAM [SCREENSHOT_DIR]", file=sys.stderr)
        sys.exit(2)
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed (scripts/install-deps test): skipped")
        sys.exit(SKIP)
    program_path = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "shots")
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]

    # ctest ends a test that runs too long with SIGTERM: clean up then too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    desktop = Desktop()
    status = 1
    try:
        desktop.start()
        journey(Session(desktop, program_path))
        status = 0
    except Exception:
        traceback.print_exc()
        os.makedirs(shots, exist_ok=True)
        shot = os.path.join(shots, f"{name}.png")
        desktop.screenshot(shot)
        print(f"screenshot: {shot}", file=sys.stderr)
    finally:
        desktop.stop_all()
        shutil.rmtree(desktop.dir, ignore_errors=True)
    sys.exit(status)
