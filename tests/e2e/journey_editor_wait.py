"""While the text editor runs, the window is alive and inert: it answers the window
manager's pings and accessibility queries, shows that it waits for the editor, and takes
nothing typed; once the editor closes it is as it was, and the keys typed meanwhile are
gone, not replayed."""

import ctypes
import os
import time

import desktop
from desktop import wait_until

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY = 1 << 17  # the mask Qt answers with, among others


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def answers_ping(window, timeout):
    """Sends the window manager's _NET_WM_PING to `window` (an X id) and waits for the
    answer a living window sends back to the root window."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    for name in ("XFlush", "XPending", "XCloseDisplay"):
        getattr(x, name).argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    display = x.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert display, "cannot open the display"
    try:
        root = x.XDefaultRootWindow(display)
        protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
        x.XSelectInput(display, root, STRUCTURE_NOTIFY)
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.l[0], event.xclient.l[1], event.xclient.l[2] = ping, stamp, window
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x.XFlush(display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while x.XPending(display):
                answer = XEvent()
                x.XNextEvent(display, ctypes.byref(answer))
                message = answer.xclient
                if (message.type == CLIENT_MESSAGE and message.l[0] == ping
                        and message.l[1] == stamp):
                    return True
            time.sleep(0.05)
        return False
    finally:
        x.XCloseDisplay(display)


def journey(session):
    # The editor stays open a while, as a person editing would keep it.
    program = session.start(NORVIQUE_E2E_EDITOR_DELAY="8", NORVIQUE_E2E_EDITOR_LINE="Ajout=2")
    window = int(program.window_id())
    assert "_NET_WM_PING" in program.desktop.run_tool(["xprop", "-id", str(window),
                                                       "WM_PROTOCOLS"])
    program.type_into_field("6*7")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 42.0")

    program.press("push button", "Éditer les variables et fonctions personnalisées")
    wait_until(lambda: program.desktop.log("editor.log"), "the editor to start")
    # The accessibility layer is answered from the window's own event loop.
    program.wait_for_result("En attente de l'éditeur de texte (VARIABLES.TXT)…", timeout=5)
    assert answers_ping(window, timeout=3), "the window did not answer _NET_WM_PING"
    field = program.field()
    assert not program.is_enabled(field), "the field takes input while the editor runs"
    assert not program.is_enabled(program.find("push button", "Evaluer"))

    program.activate_window()
    program.click(field)
    program.desktop.type_text("+1")
    program.desktop.key("Return")
    program.desktop.key("alt+F4")  # closing is refused while the editor has the file
    time.sleep(0.5)
    assert program.field_text() == "6*7", program.field_text()
    assert program.process.poll() is None, "the window closed while the editor ran"
    # What a user sees: the waiting text, painted while the editor runs.
    shots = os.path.abspath(desktop.sys.argv[2] if len(desktop.sys.argv) > 2 else "shots")
    os.makedirs(shots, exist_ok=True)
    program.desktop.screenshot(os.path.join(shots, "editor_wait_during.png"))

    # The editor ends: the lists hold its line, the label and the field are as they were,
    # and the keys typed meanwhile were not kept for later.
    wait_until(lambda: program.file("VARIABLES.TXT").endswith(b"Ajout=2\n"),
               "the editor's line", timeout=20)
    program.wait_for_result("Résultat : 42.0", timeout=10)
    variables = program.combo_boxes()[1]
    wait_until(lambda: "Ajout" in program.list_entries(variables), "the new name in the list")
    wait_until(lambda: program.is_enabled(program.field()), "the field to take input again")
    time.sleep(0.5)
    assert program.field_text() == "6*7", program.field_text()
    assert program.result_text() == "Résultat : 42.0"
    assert answers_ping(window, timeout=3)
    program.desktop.screenshot(os.path.join(shots, "editor_wait_after.png"))
    assert program.quit() == 0


desktop.run(journey)
