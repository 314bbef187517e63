#!/usr/bin/python3
"""Presses keys with xdotool and prints what a screen reader hears meanwhile over AT-SPI,
one event a line: "focus<TAB>name" for each object that takes the focus,
"checked<TAB>name<TAB>1 or 0" for each box ticked or cleared, and
"description<TAB>name<TAB>description" for each description that changes.

    heard.py KEY_OR_CLICK...

where "click:X,Y" clicks the left button at that point of the screen.
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

heard = []


def name_of(source):
    try:
        return source.name
    except Exception:  # the object may be gone already
        return "(gone)"


def on_focus(event):
    if event.detail1 == 1:
        heard.append(f"focus\t{name_of(event.source)}")


def on_checked(event):
    heard.append(f"checked\t{name_of(event.source)}\t{event.detail1}")


def on_description(event):
    try:
        description = event.source.description
    except Exception:
        description = "(gone)"
    heard.append(f"description\t{name_of(event.source)}\t{description}")


def press():
    for what in sys.argv[1:]:
        if what.startswith("click:"):
            x, y = what[len("click:"):].split(",")
            subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], check=True)
        else:
            subprocess.run(["xdotool", "key", what], check=True)
    return False


def stop():
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
# Time for the registration to reach the program, then for its events to come.
GLib.timeout_add(500, press)
GLib.timeout_add(2000, stop)
pyatspi.Registry.start()
print("\n".join(heard))
