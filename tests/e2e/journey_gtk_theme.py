"""Under the GTK theme (what GNOME and XFCE users get), the program is one application on
the accessibility bus: the window's, holding its controls. GTK's own bridge, started with
the theme, would add a second, empty application that a screen reader waits on for
answers that never come. The editor the window starts keeps its own accessibility.
Skipped where Qt's GTK theme plugin is not installed."""

import glob
import sys
import time

import desktop
from desktop import atspi


def applications_of(pid):
    root = atspi().get_desktop(0)
    found = []
    for index in range(root.get_child_count()):
        application = root.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            found.append(application)
    return found


def journey(session):
    # An application that does not answer fails the journey in seconds, not at ctest's limit.
    atspi().set_timeout(5000, 15000)
    program = session.start(QT_QPA_PLATFORMTHEME="gtk3")
    program.find("push button", "Evaluer")
    # A second application registers itself as the toolkit starts: well before this.
    time.sleep(1)
    applications = applications_of(program.pid)
    assert len(applications) == 1, f"{len(applications)} applications of the program on the bus"
    program.press("push button", "Éditer les variables")
    desktop.wait_until(lambda: session.desktop.log("editor.environment"), "the editor to start")
    assert "NO_AT_BRIDGE=1" not in session.desktop.log("editor.environment"), \
        "the editor was started with its accessibility off"


if not glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so"):
    print("Qt's GTK theme plugin is not installed: skipped")
    sys.exit(desktop.SKIP)
desktop.run(journey)
